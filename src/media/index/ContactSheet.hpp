#pragma once

// A take at a glance: frames side by side in a grid 1600 pixels wide, each
// labelled with its source timecode. Coordinates have the origin at the
// bottom left, y upward; the first cell is the top-left one.

#include "core/model/MediaAsset.hpp"
#include "media/vision/Vision.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace korvessan::ContactSheet {

inline constexpr int width = 1600;
inline constexpr double padding = 8.0;
inline constexpr double gutter = 8.0;
inline constexpr int footerHeight = 44;

struct Layout {
  int columns = 0;
  int rows = 0;
  int width = 0;
  int height = 0;  // the grid with its margins, without a footer
  std::vector<vision::Box> cells;
  std::vector<double> times;
  bool operator==(const Layout&) const = default;
};

Layout layout(int frames, double start, double end, double aspect);
// Cells of `cellWidth` × `cellHeight` touching edge to edge, `columns` a row,
// filled from the top-left; no margins, and no times.
Layout tiled(int frames, int columns, int cellWidth, int cellHeight);
// The first picture stream's width over height; 16/9 without one.
double aspect(const MediaAsset& take);

// Fetches, draws and writes the sheet as a JPEG; the whole take without a range.
Layout render(const MediaAsset& take, int frames, const std::optional<std::pair<double, double>>& range,
              const std::filesystem::path& to, std::stop_token stop = {});

using Colour = std::array<double, 3>;  // red, green, blue in 0…1

// A label as a fixed box at the cell's top-left corner, its text's baseline
// `baseline` pixels under the cell's top and `left` pixels in.
struct Tag {
  int width = 52;
  int height = 18;
  double shade = 0.7;  // the black box's opacity
  const char* face = "JetBrains Mono Bold";
  const char* file = "JetBrainsMono-Bold.ttf";
  int size = 13;
  double left = 4;
  double baseline = 14;
  Colour ink{1.0, 0.85, 0.2};
};

// How a sheet looks; by default the footage sheet's dark ground and rounded badges.
struct Look {
  Colour ground{0.035, 0.039, 0.047};
  std::optional<Tag> tag;  // none: the rounded badge at the cell's bottom-left
};

// The sheet; a missing picture is a placeholder cell. Marked cells get a bar
// and "CUT"; a footer adds a strip of 44 pixels under the grid.
// Throws "image_write_failed" when the text can't be drawn.
vision::Picture draw(const Layout& layout, const std::vector<const vision::Picture*>& images,
                     const std::vector<std::string>& labels, const std::set<size_t>& marks,
                     const std::optional<std::string>& footer, const Look& look = {});

}  // namespace korvessan::ContactSheet
