#pragma once

// What a compiled cut leaves for its pictures: one layer per picture clip,
// one instruction per stretch of the cut in which the set of layers does not
// change, and the settings every instruction shares. Plain values; the
// drawing reads nothing else.

#include "core/assets/Looks.hpp"
#include "core/model/Clip.hpp"
#include "core/model/MediaTime.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

// x' = a x + c y + tx, y' = b x + d y + ty, in pixels with y downwards.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Affine identity() { return {}; }
  bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
  bool operator==(const Affine&) const = default;
};

// How the 8-bit values of a picture are encoded.
enum class Transfer { srgb, bt709 };

// A ready-made picture: 8-bit RGBA with straight alpha, rows top to bottom.
struct LayerImage {
  int width = 0;
  int height = 0;
  Transfer transfer = Transfer::srgb;
  std::vector<uint8_t> rgba;
};

// What the compositor has to read a camera LUT from; the file is read when drawn.
struct CameraLUTChoice {
  std::string path;
  bool operator==(const CameraLUTChoice&) const = default;
};

enum class LayerKind { title, image, freeze, video };

struct RenderLayer {
  LayerKind kind = LayerKind::video;
  std::optional<int32_t> trackID;
  std::shared_ptr<const LayerImage> image;
  Affine transform;
  ColorGrade grade;
  Framing framing;
  Clip clip;
  double start = 0;
  double end = 0;
  std::optional<ClipTransition> outgoing;
  std::vector<ClipEffect> trackEffects;
  bool aboveLook = false;
  std::optional<CameraLUTChoice> lut;
  // Titles: the text to draw (the picture is made by the title drawing).
  std::optional<std::string> titleText;
};

// A picture in, a picture out: a film look drawn by the caller. Called from
// any thread.
struct LookPicture {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> rgbaHalf;
};
using LookFunction =
    std::function<LookPicture(const LookPicture& picture, const std::optional<std::string>& assetID, int64_t frame)>;

struct RenderSettings {
  std::optional<LookContext> looks;
  double fps = 0;
  int64_t width = 0;  // the sequence's own canvas
  int64_t height = 0;
  LookFunction look;
};

class RenderInstruction {
public:
  RenderInstruction(MediaRange range, std::vector<RenderLayer> layers, std::optional<int32_t> timingTrackID,
                    std::shared_ptr<const RenderSettings> settings);

  const MediaRange& timeRange() const { return timeRange_; }
  bool enablePostProcessing() const { return false; }
  bool containsTweening() const { return true; }
  int32_t passthroughTrackID() const { return 0; }
  // Every layer's track (repeats kept), then the timing track.
  const std::vector<int32_t>& requiredSourceTrackIDs() const { return required_; }
  const std::vector<RenderLayer>& layers() const { return layers_; }
  const std::shared_ptr<const RenderSettings>& settings() const { return settings_; }

private:
  MediaRange timeRange_;
  std::vector<int32_t> required_;
  std::vector<RenderLayer> layers_;
  std::shared_ptr<const RenderSettings> settings_;
};

}  // namespace korvessan
