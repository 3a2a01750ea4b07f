/*
 * Maps stops to x and a pointer's x back to a stop through the same usable and segments values, so
 * both directions agree; nothing is kept between calls.
 */
#include "app/kit/StopSliderGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace korvessan::StopSliderGeometry {

int index(int selected, int count) {
  return selected >= 0 && selected < count ? selected : 0;
}

int segments(int count) {
  return std::max(count - 1, 1);
}

double usable(double width) {
  // NaN and negative widths fall to the 1-point track as well.
  return width - 2 * knobRadius > 1 ? width - 2 * knobRadius : 1;
}

double x(int i, int count, double width) {
  return knobRadius + usable(width) * i / segments(count);
}

int stopAt(double pointerX, double width, int count) {
  if (count <= 0) return 0;
  // With width 116 and 5 stops, x 70 gives 62 / 100 * 4 = 2.48, so stop 2, whose centre is at 58.
  double at = (pointerX - knobRadius) / usable(width) * segments(count);
  if (!std::isfinite(at)) return at > 0 ? count - 1 : 0;
  // std::round rounds halves away from zero.
  double i = std::round(std::clamp(at, -1.0, double(count)));
  return std::clamp(int(i), 0, count - 1);
}

std::optional<int> choose(int i, int count, int selected, bool enabled) {
  if (!enabled || i < 0 || i >= count || i == selected) return std::nullopt;
  return i;
}

}  // namespace korvessan::StopSliderGeometry
