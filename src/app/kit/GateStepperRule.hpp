#pragma once

// A stepper's arithmetic, for its buttons and its accessible increment and
// decrement alike: one step from the value, held at the bound it would pass.
// The value isn't put on the grid of steps: 0.3 steps down to 0, and a
// value above the top steps down by one step, however far above it stays.

#include <algorithm>

namespace korvessan::GateStepperRule {

// `direction` > 0 increments, < 0 decrements; 0 leaves the value alone.
inline double stepped(double value, int direction, double step, double minimum, double maximum) {
  if (direction > 0) return std::min(maximum, value + step);
  if (direction < 0) return std::max(minimum, value - step);
  return value;
}

// Whether the minus and the plus segment can act.
inline bool canDecrement(double value, double minimum) {
  return value > minimum;
}
inline bool canIncrement(double value, double maximum) {
  return maximum > value;
}

}  // namespace korvessan::GateStepperRule
