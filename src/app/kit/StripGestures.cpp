/*
 * Turns a drag into host calls. The first change fixes the mode and the start time, later ones
 * reuse them with the current x, and release or cancel clears start_, so the next change counts as
 * a press. Hovering picks its cursor with the same grab test a press uses. The two free functions
 * at the end keep no state and step a playhead from scene to scene.
 */
#include "app/kit/StripGestures.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan {

StripGestures::Mode StripGestures::grab(const StripLayout& layout, const StripRange& range, double x) {
  const double xa = layout.x(range.lower), xb = layout.x(range.upper);
  // With edges at 100 and 108, both are within reach of x 103 and x 105; the midpoint 104 gives
  // the first to the lower edge and the second to the upper.
  if (std::abs(x - xa) <= 6 && x <= (xa + xb) / 2) return Mode::lower;
  if (std::abs(x - xb) <= 6) return Mode::upper;
  if (xa < x && x < xb) return Mode::move;
  return Mode::seek;
}

void StripGestures::change(const StripLayout& layout, const StripGestureInputs& in, const StripGestureHost& host,
                           double pressX, double x, bool shiftOrAlt) {
  const double T = layout.span();
  if (!start_) {
    const double t0 = layout.time(pressX);
    start_ = t0;
    moved_ = false;
    mode_ = Mode::seek;
    // Where drags draw, an existing stretch is never grabbed: the mode stays seek here and becomes
    // draw below.
    if (in.range && in.takesRange && in.rangeEditable && !in.drawsOnDrag) mode_ = grab(layout, *in.range, pressX);
    if (in.range && mode_ == Mode::move) {
      grab_ = t0 - in.range->lower;
      length_ = in.range->upper - in.range->lower;
    }
    if (mode_ == Mode::seek && in.takesRange && (in.drawsOnDrag || shiftOrAlt)) mode_ = Mode::draw;
    if (mode_ == Mode::move && host.cursor) host.cursor(StripCursor::closedHand);
  }
  const double t = layout.time(x);
  // Stays set for the rest of the drag, so coming back within 3 points of the press doesn't turn
  // it into a click again.
  if (std::abs(x - pressX) > 3) moved_ = true;
  auto seek = [&](double at) {
    if (host.seek) host.seek(at);
  };
  auto range = [&](double lower, double upper) {
    if (host.range) host.range(lower, upper);
  };
  if (!in.takesRange) {
    seek(t);
    return;
  }
  // The shortest stretch a resize leaves: 0.1 s, or the whole span when that is shorter.
  const double m = std::min(T, 0.1);
  switch (mode_) {
    case Mode::seek:
      seek(t);
      break;
    case Mode::draw:
      if (moved_) range(std::min(t, *start_), std::max(t, *start_));
      break;
    case Mode::move:
      if (moved_) {
        // A stretch 10 to 14 pressed at 11 has grab_ 1 and length_ 4. Dragged to 15 in a span of
        // 16, its lower bound is min(14, 12) = 12, so it stops at 12 to 16 with its length kept.
        double lower = std::max(std::min(t - grab_, T - length_), 0.0);
        range(lower, lower + length_);
      }
      break;
    case Mode::lower:
      if (moved_ && in.range) range(std::max(std::min(t, in.range->upper - m), 0.0), in.range->upper);
      break;
    case Mode::upper:
      if (moved_ && in.range) range(in.range->lower, std::min(std::max(t, in.range->lower + m), T));
      break;
  }
}

void StripGestures::release(const StripGestureHost& host) {
  // A press that never moved has sent nothing in these modes, so it seeks to the pressed time as a
  // click; seek mode already did so on the press.
  if (!moved_ && start_ && mode_ != Mode::seek && host.seek) host.seek(*start_);
  if (moved_ && mode_ != Mode::seek && host.rangeEnd) host.rangeEnd(mode_ == Mode::draw);
  if (mode_ == Mode::move && host.cursor) host.cursor(StripCursor::openHand);
  start_.reset();
  mode_ = Mode::seek;
  moved_ = false;
}

void StripGestures::cancel() {
  start_.reset();
  mode_ = Mode::seek;
  moved_ = false;
}

void StripGestures::hover(const StripLayout& layout, const StripGestureInputs& in, const StripGestureHost& host,
                          std::optional<double> x) {
  if (!host.cursor) return;
  if (!x) {
    host.cursor(StripCursor::arrow);
    return;
  }
  if (!in.takesRange) return;
  if (in.drawsOnDrag) return host.cursor(StripCursor::crosshair);
  if (!in.range || !in.rangeEditable) return host.cursor(StripCursor::arrow);
  switch (grab(layout, *in.range, *x)) {
    case Mode::lower:
    case Mode::upper:
      return host.cursor(StripCursor::resizeLeftRight);
    case Mode::move:
      return host.cursor(StripCursor::openHand);
    default:
      return host.cursor(StripCursor::arrow);
  }
}

namespace {

std::size_t currentIndex(const std::vector<StripScene>& scenes, std::optional<double> playhead) {
  auto current = currentScene(scenes, playhead);
  if (!current) return 0;
  // The first scene with the current scene's id.
  for (std::size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i].id == scenes[*current].id) return i;
  return 0;
}

}  // namespace

std::optional<double> stripIncrement(const std::vector<StripScene>& scenes, std::optional<double> playhead) {
  if (!playhead || scenes.empty()) return std::nullopt;
  std::size_t i = currentIndex(scenes, playhead);
  // In the last scene this is that scene's own start.
  return scenes[std::min(i + 1, scenes.size() - 1)].start;
}

std::optional<double> stripDecrement(const std::vector<StripScene>& scenes, std::optional<double> playhead) {
  if (!playhead || scenes.empty()) return std::nullopt;
  std::size_t i = currentIndex(scenes, playhead);
  // With a scene starting at 10, a playhead at 12 goes back to 10, but one at 10.5 goes to the
  // previous scene's start.
  if (*playhead - scenes[i].start >= 1) return scenes[i].start;
  return scenes[i == 0 ? 0 : i - 1].start;
}

}  // namespace korvessan
