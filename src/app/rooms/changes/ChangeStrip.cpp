/*
 * Picks the reel passage to draw, splits it into changed spans and handles, and converts between
 * film seconds and strip positions. The result of passage is what the other functions take as
 * their argument, and widths expects the list that spans returns for that same passage.
 */
#include "app/rooms/changes/ChangeStrip.hpp"

#include <algorithm>

namespace korvessan::ChangeStrip {

namespace {
constexpr double gap = 0.01;
// Held at 0.001 s or more, so an empty passage can still be divided by.
double length(const CutStretch& p) {
  return std::max(p.upper - p.lower, 0.001);
}
}  // namespace

std::optional<CutStretch> passage(const FilmModel& model) {
  const auto reel = model.changes().changeReel(model.queries().watchedCut());
  const int index = model.changes().changeIndex();
  if (index >= 0 && index < int(reel.size())) return reel[size_t(index)];
  if (reel.empty()) return std::nullopt;
  const double p = model.playback().position();
  for (const auto& r : reel)
    if (r.lower <= p && p <= r.upper) return r;
  return reel.back();
}

// Clips each answer's range to the passage, sorts by start and sweeps a cursor across. A passage 0
// to 10 with changes 2 to 4, 3 to 6 and 8 to 9 gives handle 0-2, changed 2-6, handle 6-8, changed
// 8-9, handle 9-10.
std::vector<Span> spans(const FilmModel& model, const CutStretch& passage) {
  const double a = passage.lower;
  const double b = passage.upper;
  std::vector<CutStretch> changes;
  for (const auto& n : model.changes().reelAnswers())
    if (auto r = model.changes().answerRange(n, std::nullopt); r && r->lower <= b && r->upper >= a)
      changes.push_back({std::max(r->lower, a), std::min(r->upper, b)});
  std::stable_sort(changes.begin(), changes.end(),
                   [](const CutStretch& x, const CutStretch& y) { return x.lower < y.lower; });
  std::vector<Span> out;
  double cursor = a;
  for (const auto& c : changes) {
    if (cursor + gap < c.lower) out.push_back({0, {cursor, c.lower}, false});
    if (!out.empty() && out.back().changed && c.lower <= out.back().range.upper)
      out.back().range.upper = std::max(out.back().range.upper, c.upper);
    else
      out.push_back({0, {std::max(cursor, c.lower), std::max(cursor, c.upper)}, true});
    cursor = std::max(cursor, c.upper);
  }
  if (cursor + gap < b) out.push_back({0, {cursor, b}, false});
  for (size_t i = 0; i < out.size(); ++i) out[i].id = int(i);
  return out;
}

std::vector<double> widths(const std::vector<Span>& spans, const CutStretch& passage, double width) {
  // The gaps come off first: 4 spans in a width of 200 share 194. The minimum of 2 per span can
  // push the sum above that.
  const double usable = std::max(width - double(spans.size() > 0 ? spans.size() - 1 : 0) * 2, 1.0);
  const double l = length(passage);
  std::vector<double> out;
  for (const auto& s : spans) out.push_back(std::max(usable * (s.range.upper - s.range.lower) / l, 2.0));
  return out;
}

double playheadOffset(double position, const CutStretch& passage, double width) {
  return width * std::clamp((position - passage.lower) / length(passage), 0.0, 1.0) - 1;
}

double seekTime(double x, double width, const CutStretch& passage) {
  const double fraction = width > 0 ? std::clamp(x / width, 0.0, 1.0) : 0.0;
  return passage.lower + length(passage) * fraction;
}

}  // namespace korvessan::ChangeStrip
