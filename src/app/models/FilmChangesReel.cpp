// The reel of changes: the stretches each answer changed in a cut, widened
// by the handle and merged where they meet.

#include "app/models/FilmChanges.hpp"

#include "app/models/FilmModel.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

double seconds(const MediaTime& t) {
  return t.seconds();
}

}  // namespace

std::vector<CutStretch> FilmChanges::changedRanges(const std::optional<ReviewCut>& cut) const {
  std::vector<CutStretch> ranges;
  for (const auto& n : film_.queries().answers(cut)) {
    auto a = film_.queries().answer(n, cut);
    if (!a || !a->range) continue;
    const double start = seconds(a->range->start);
    const double end = seconds(a->range->end());
    // A stretch that runs backwards or does not convert has no place to play.
    if (!std::isfinite(start) || !std::isfinite(end) || end < start) continue;
    ranges.push_back({start, end});
  }
  return ranges;
}

std::vector<CutStretch> FilmChanges::changeReel(const std::optional<ReviewCut>& cut) const {
  const double handle = FilmModel::handleSeconds();
  double length = 0;
  if (auto s = film_.queries().sequence()) {
    const double l = seconds(s->duration());
    if (std::isfinite(l)) length = l;
  }
  std::vector<CutStretch> widened;
  for (const auto& r : changedRanges(cut))
    widened.push_back({std::max(r.lower - handle, 0.0), std::min(r.upper + handle, std::max(r.upper, length))});
  std::stable_sort(widened.begin(), widened.end(),
                   [](const CutStretch& a, const CutStretch& b) { return a.lower < b.lower; });
  std::vector<CutStretch> reel;
  for (const auto& r : widened) {
    if (!reel.empty() && r.lower <= reel.back().upper)
      reel.back().upper = std::max(reel.back().upper, r.upper);
    else
      reel.push_back(r);
  }
  return reel;
}

double FilmChanges::changesDuration(const std::optional<ReviewCut>& cut) const {
  double total = 0;
  for (const auto& r : changeReel(cut)) total += r.upper - r.lower;
  return total;
}

}  // namespace korvessan
