#include "core/text/Timecode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace korvessan::Timecode {

std::string duration(double seconds) {
  if (!std::isfinite(seconds) || seconds >= 360000) return "–:––";
  const long total = std::lround(std::max(seconds, 0.0));
  if (total < 3600) return fmt::format("{}:{:02}", total / 60, total % 60);
  return fmt::format("{}:{:02}:{:02}", total / 3600, total / 60 % 60, total % 60);
}

}  // namespace korvessan::Timecode
