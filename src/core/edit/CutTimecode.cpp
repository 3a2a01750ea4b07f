#include "core/edit/CutTimecode.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>

namespace korvessan {

std::string CutTimecode::string(double seconds, double rate) {
  double roundedRate = std::round(rate);
  int64_t base = std::isfinite(roundedRate) && roundedRate > 1 ? static_cast<int64_t>(std::min(roundedRate, 1e6)) : 1;
  double count = std::round(seconds * rate);
  // Held to what a cut can hold, so no input reaches an undefined conversion.
  if (!std::isfinite(count) || count < 0) count = 0;
  count = std::min(count, 9.0e15);
  int64_t frames = static_cast<int64_t>(count);
  int64_t s = frames / base;
  int64_t f = frames % base;
  if (s < 3600) return fmt::format("{:02d}:{:02d}:{:02d}", s / 60, s % 60, f);
  return fmt::format("{}:{:02d}:{:02d}:{:02d}", s / 3600, s / 60 % 60, s % 60, f);
}

}  // namespace korvessan
