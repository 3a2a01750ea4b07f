#pragma once

// The scene strip's arithmetic: the span, the packed tile widths and the two
// mappings between time and x, computed afresh from the inputs and the width.

#include "app/kit/KitValues.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace korvessan {

class StripLayout {
public:
  StripLayout() = default;
  StripLayout(const std::vector<StripScene>& scenes, double duration, double width);

  // T: the duration, the latest scene end and 0.001 s, whichever is largest.
  double span() const { return span_; }
  // U: the width less 2 points for each gap between tiles, at least 1.
  double usable() const { return usable_; }
  std::size_t count() const { return starts_.size(); }
  // The proportional width w(i), and the tile's left edge as drawn.
  double width(std::size_t i) const { return widths_[i]; }
  double left(std::size_t i) const { return lefts_[i]; }
  // Tiles are never drawn narrower than 2 points.
  double drawnWidth(std::size_t i) const { return widths_[i] < 2 ? 2 : widths_[i]; }

  // x of a time: linear without scenes, else within the scene that holds it
  // (a time in a gap maps to the later scene's left edge).
  double x(double seconds) const;
  // Time of an x, clamped to 0 … T; an x in a gap maps to the next start.
  double time(double x) const;

private:
  double span_ = 0.001;
  double usable_ = 1;
  std::vector<double> starts_, ends_, widths_, lefts_;
};

// The scene that holds the playhead, else the last; none without a playhead
// or scenes.
std::optional<std::size_t> currentScene(const std::vector<StripScene>& scenes, std::optional<double> playhead);

// What a tile of that drawn width shows: the lock from 18 points (locked
// scenes only), the label text from 34.
struct TileLabel {
  bool lock = false;
  bool text = false;
  friend bool operator==(const TileLabel&, const TileLabel&) = default;
};
TileLabel tileLabel(double width, bool locked, bool showsNames);

}  // namespace korvessan
