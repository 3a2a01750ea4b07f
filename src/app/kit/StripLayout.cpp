/*
 * The constructor turns the scenes into parallel arrays that share one index. Both mappings then
 * walk these with a running left edge, adding a scene's width and a 2-point gap at each step;
 * without scenes they are one linear scale.
 */
#include "app/kit/StripLayout.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan {

namespace {

double length(double start, double end) {
  double d = end - start;
  return d > 0 ? d : 0;  // NaN counts as 0 too
}

}  // namespace

StripLayout::StripLayout(const std::vector<StripScene>& scenes, double duration, double width) {
  // Infinite or NaN times are passed over, so the span stays finite and above zero for the
  // divisions by it.
  double span = 0.001;
  if (std::isfinite(duration)) span = std::max(span, duration);
  for (const auto& s : scenes)
    if (std::isfinite(s.end)) span = std::max(span, s.end);
  span_ = span;
  const double gaps = 2.0 * double(scenes.empty() ? 0 : scenes.size() - 1);
  usable_ = std::isfinite(width) ? std::max(width - gaps, 1.0) : 1.0;
  starts_.reserve(scenes.size());
  ends_.reserve(scenes.size());
  widths_.reserve(scenes.size());
  lefts_.reserve(scenes.size());
  double left = 0;
  for (const auto& s : scenes) {
    starts_.push_back(s.start);
    ends_.push_back(s.end);
    // Scenes 0 to 4 and 4 to 10 in a width of 102 leave 100 usable points, so widths 40 and 60.
    // Time 7 is then at 42 + 60 * 0.5 = 72, and x 72 maps back to 7.
    double w = usable_ * length(s.start, s.end) / span_;
    widths_.push_back(w);
    lefts_.push_back(left);
    left += (w < 2 ? 2 : w) + 2;
  }
}

double StripLayout::x(double t) const {
  if (starts_.empty()) return t * usable_ / span_;
  // The mapping walks by w(i), not by the drawn minimum.
  double left = 0;
  const std::size_t last = starts_.size() - 1;
  for (std::size_t i = 0; i <= last; ++i) {
    // A scene's end belongs to the next scene, and the last one takes any later time.
    if (ends_[i] > t || i == last) {
      double d = ends_[i] - starts_[i];
      if (!(d > 0.0001)) d = 0.0001;
      double f = std::clamp((t - starts_[i]) / d, 0.0, 1.0);
      if (std::isnan(f)) f = 0;
      return left + widths_[i] * f;
    }
    left += widths_[i] + 2;
  }
  return 0;
}

double StripLayout::time(double x) const {
  double t = 0;
  if (starts_.empty()) {
    t = span_ * x / usable_;
  } else {
    double left = 0;
    const std::size_t last = starts_.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
      if (x <= left + widths_[i] || i == last) {
        double f = std::clamp((x - left) / std::max(widths_[i], 1.0), 0.0, 1.0);
        if (std::isnan(f)) f = 0;
        t = starts_[i] + f * length(starts_[i], ends_[i]);
        break;
      }
      left += widths_[i] + 2;
    }
  }
  // Tested before the clamp, which would let NaN through.
  if (std::isnan(t)) return 0;
  return std::clamp(t, 0.0, span_);
}

std::optional<std::size_t> currentScene(const std::vector<StripScene>& scenes, std::optional<double> playhead) {
  if (!playhead || scenes.empty()) return std::nullopt;
  for (std::size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i].start <= *playhead && *playhead < scenes[i].end) return i;
  return scenes.size() - 1;
}

TileLabel tileLabel(double width, bool locked, bool showsNames) {
  // Written as a negation so that a NaN width shows nothing.
  if (!showsNames || !(width >= 18)) return {};
  if (!locked && width < 34) return {};
  return {locked, width >= 34};
}

}  // namespace korvessan
