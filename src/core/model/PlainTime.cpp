/*
 * Formats a duration as clock text.
 */
#include "core/model/PlainTime.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korvessan::PlainTime {

std::string text(double seconds) {
  // This test must come before the cast, which is undefined for NaN or infinity.
  if (!std::isfinite(seconds) || !(seconds < 360000)) return "\u2013:\u2013\u2013";
  // Negative input shows as "0:00"; 3725.9 becomes 3725 and shows as "1:02:05".
  auto s = static_cast<int64_t>(std::max(seconds, 0.0));
  int64_t minutes = (s % 3600) / 60;
  int64_t secs = s % 60;
  if (s < 3600) return fmt::format("{}:{:02d}", minutes, secs);
  return fmt::format("{}:{:02d}:{:02d}", s / 3600, minutes, secs);
}

}  // namespace korvessan::PlainTime
