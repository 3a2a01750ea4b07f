#pragma once

// A stepper's arithmetic: one step from the value, kept within its bounds
// and on the grid of its steps from the minimum, so a stored 2.3 steps to
// 2.5 or 2.0 rather than to 2.8.

#include <algorithm>
#include <cmath>

namespace korvessan::GateStepperRule {

inline double stepped(double value, int direction, double step, double minimum, double maximum) {
  if (step <= 0 || maximum < minimum) return std::clamp(value, minimum, std::max(minimum, maximum));
  const double from = (value - minimum) / step;
  const double at = direction > 0   ? std::floor(from + 1e-9) + 1
                    : direction < 0 ? std::ceil(from - 1e-9) - 1
                                    : std::round(from);
  return std::clamp(minimum + at * step, minimum, maximum);
}

}  // namespace korvessan::GateStepperRule
