#pragma once

// The drawing half of the pixel grid: a "pixelGrid" effect's track read
// back, the frame's cells as a mask and the grid lines over the frame. The
// compositor draws them in one pass; what it is given is worked out here,
// the same for every frame of a shape, and never touches the disk.

#include "core/model/ClipEffect.hpp"
#include "media/render/gl/Filters.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan::PixelGrid {

struct Track {
  int cols = 0;
  int rows = 0;
  double fps = 0;
  double t0 = 0;
  std::vector<std::vector<uint8_t>> looks;  // cell levels 0…15, rows from the top
};

// The track of a text; none when it isn't one (or its grid isn't 1…64 across
// and 1…640 down). Parsed tracks are kept (32 at most).
std::shared_ptr<const Track> track(const std::string& text);

// The grid lines of a frame: RGBA8 premultiplied, device RGB, rows from the
// bottom, the bounds' size, placed at the bounds' origin.
struct Lines {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};
// None when the bounds are empty. Drawn lines are kept (16 at most).
std::shared_ptr<const Lines> lines(int cols, int rows, const Rect& bounds, double width, const std::string& color,
                                   double opacity);

// What one frame of an effect draws: the mask's levels (cols × rows bytes,
// rows from the top) and the lines over it, if any.
struct Drawing {
  int cols = 0;
  int rows = 0;
  std::vector<uint8_t> mask;
  std::shared_ptr<const Lines> lines;
};
// None when the effect leaves the picture as it is (no data, no track, no looks).
std::optional<Drawing> drawing(const ClipEffect& effect, std::optional<double> sourceTime, const Rect& bounds);

// The mask level of a cell level at a threshold (held to at least 0.05).
uint8_t maskLevel(int level, double threshold);

}  // namespace korvessan::PixelGrid
