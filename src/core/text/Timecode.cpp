#include "core/text/Timecode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace korvessan::Timecode {

std::string duration(double seconds) {
  if (!std::isfinite(seconds) || seconds >= 360000) return "–:––";
  // A length summed or subtracted in floating point lands a hair off the
  // half second it is (0.7 - 0.2 is 0.49999999999999994): to the microsecond
  // first, so a half rounds away from zero as it should.
  const long total = std::lround(std::round(std::max(seconds, 0.0) * 1e6) / 1e6);
  if (total < 3600) return fmt::format("{}:{:02}", total / 60, total % 60);
  return fmt::format("{}:{:02}:{:02}", total / 3600, total / 60 % 60, total % 60);
}

}  // namespace korvessan::Timecode
