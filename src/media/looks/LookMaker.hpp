#pragma once

// Making a look from pictures: the colour of stills as L*a*b* statistics, a
// 3D LUT that moves one set's colours towards another's, the moments of a cut
// to show looks on, and reading and writing stills. Pictures here are CPU
// float Rec. 709 values, three to a pixel.

#include "core/json/Coding.hpp"
#include "core/model/Sequence.hpp"
#include "media/looks/CubeLUT.hpp"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct ColorStats {
  std::array<double, 3> mean{};       // L*, a*, b*
  std::array<double, 3> deviation{};  // population, at least 0.001
  bool operator==(const ColorStats&) const = default;
};

void toJSON(JSONValue& out, const ColorStats& s);
void fromJSON(const JsonIn& in, ColorStats& s);

namespace LookMaker {

// Rec. 709-encoded red, green and blue, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<float> rgb;  // width × height × 3
};

struct StillPick {
  double time = 0;  // seconds on the sequence's timeline
  std::optional<std::string> assetID;
  std::optional<std::string> sceneID;
  bool operator==(const StillPick&) const = default;
};

using Triple = std::array<double, 3>;
// Rec. 709 values (a pure 2.4 power) to CIE L*a*b* under D65, and back.
Triple lab(const Triple& rgb);
Triple rgb(const Triple& lab);

// Pooled over every picture, each scaled to at most 160 pixels wide; none
// without a pixel.
std::optional<ColorStats> stats(const std::vector<Picture>& pictures);
// A 3D LUT moving `from`'s colours towards `to`'s (ratios held to 0.6–1.6
// for L*, 0.4–2.5 for a* and b*).
CubeLUT transfer(const ColorStats& from, const ColorStats& to, int64_t size, std::optional<std::string> title);
// One moment per scene (and per clip outside the map) of the story layer,
// spread evenly over `count`.
std::vector<StillPick> picks(const Sequence& sequence, const std::map<std::string, std::string>& sceneForAsset,
                             int64_t count);
// The spaces a still can be written in. Pictures here are in Rec. 709; grey
// is no RGB space, so a still asked for in grey is written in Rec. 709.
enum class StillSpace { rec709, sRGB, grey };

// A still as its orientation says it stands, in Rec. 709 values; none when
// it can't be read. A file's own colour profile says what its numbers mean;
// a file without one is taken to be in `untagged` (the program's own frames
// are Rec. 709; a picture from elsewhere is sRGB).
std::optional<Picture> image(const std::filesystem::path& file, StillSpace untagged = StillSpace::rec709);

// An 8-bit RGBA PNG in `space` (Rec. 709 when absent), its folder made
// first; an sRGB file carries the sRGB profile, a Rec. 709 one none. Throws
// "file_error" or "image_write_failed".
void writePNG(const Picture& picture, const std::filesystem::path& to, std::optional<StillSpace> space = std::nullopt);

}  // namespace LookMaker
}  // namespace korvessan
