#pragma once

// The reel's small timeline: the passage being played, its changed stretches
// and the handles around them, and where they and the playhead are drawn.

#include "app/models/FilmModel.hpp"

#include <optional>
#include <vector>

namespace korvessan::ChangeStrip {

struct Span {
  int id = 0;  // position in the list
  CutStretch range;
  bool changed = false;  // false: a handle
  friend bool operator==(const Span&, const Span&) = default;
};

// The reel passage at `changeIndex`; past the reel's end, the one under the
// playhead, else the last; none for an empty reel.
std::optional<CutStretch> passage(const FilmModel& model);
// Touching or overlapping changes make one changed span; a gap of more than
// 0.01 s makes a handle.
std::vector<Span> spans(const FilmModel& model, const CutStretch& passage);
// Each span's width in a strip `width` wide, 2 apart, never under 2.
std::vector<double> widths(const std::vector<Span>& spans, const CutStretch& passage, double width);
// How far the 2-wide playhead bar is moved right, centred on its place.
double playheadOffset(double position, const CutStretch& passage, double width);
// The time a drag at `x` seeks to, held inside the passage.
double seekTime(double x, double width, const CutStretch& passage);

}  // namespace korvessan::ChangeStrip
