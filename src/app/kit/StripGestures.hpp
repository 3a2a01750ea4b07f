#pragma once

// How a press, drag and release on the scene strip become requests to its
// host: seek, draw, move or resize a stretch. The mode is chosen at the press
// and holds for the whole drag.

#include "app/kit/StripLayout.hpp"

#include <functional>
#include <optional>
#include <utility>

namespace korvessan {

enum class StripCursor { arrow, crosshair, resizeLeftRight, openHand, closedHand };

struct StripRange {
  double lower = 0;
  double upper = 0;
  friend bool operator==(const StripRange&, const StripRange&) = default;
};

// The strip's inputs that decide what a drag can do.
struct StripGestureInputs {
  bool takesRange = false;  // the host handles stretch requests
  bool rangeEditable = false;
  bool drawsOnDrag = false;
  std::optional<StripRange> range;
};

// The host's side.
struct StripGestureHost {
  std::function<void(double)> seek;
  std::function<void(double, double)> range;
  std::function<void(bool)> rangeEnd;
  std::function<void(StripCursor)> cursor;
};

class StripGestures {
public:
  enum class Mode { move, seek, draw, lower, upper };

  // Which part of the stretch a pointer x takes: an edge within 6 points (the
  // left half of a narrow stretch goes to the lower edge), else the inside.
  static Mode grab(const StripLayout& layout, const StripRange& range, double x);

  // A change of the drag; the first one is the press. `x` is the
  // pointer's x, `pressX` where the press was; the mode is chosen from
  // `shiftOrAlt` and the inputs at the press only.
  void change(const StripLayout& layout, const StripGestureInputs& in, const StripGestureHost& host, double pressX,
              double x, bool shiftOrAlt);
  void release(const StripGestureHost& host);
  // The drag ended without a release (the pointer was taken away): back to
  // idle, nothing called.
  void cancel();
  void hover(const StripLayout& layout, const StripGestureInputs& in, const StripGestureHost& host,
             std::optional<double> x);

  bool dragging() const { return start_.has_value(); }
  Mode mode() const { return mode_; }
  bool moved() const { return moved_; }

private:
  std::optional<double> start_;  // the time under the press
  Mode mode_ = Mode::seek;
  bool moved_ = false;
  double grab_ = 0;    // move: from the lower bound to the pressed time
  double length_ = 0;  // move: the stretch's length at the press
};

// The accessibility adjustment: the time to seek to, if any.
std::optional<double> stripIncrement(const std::vector<StripScene>& scenes, std::optional<double> playhead);
std::optional<double> stripDecrement(const std::vector<StripScene>& scenes, std::optional<double> playhead);

}  // namespace korvessan
