/*
 * Floors the seconds before converting, so -0.5 falls in the minute before the epoch, and gives a
 * dash when the value is not finite or localtime_r fails.
 */
#include "app/models/ClockTime.hpp"

#include <cmath>
#include <ctime>

namespace korvessan {

std::string clockTime(double seconds) {
  if (!std::isfinite(seconds)) return "–";
  const std::time_t at = static_cast<std::time_t>(std::floor(seconds));
  std::tm local{};
  if (!localtime_r(&at, &local)) return "–";
  char text[8];
  std::strftime(text, sizeof text, "%H:%M", &local);
  return text;
}

}  // namespace korvessan
