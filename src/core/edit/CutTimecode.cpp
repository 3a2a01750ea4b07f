/*
 * Turns seconds into a frame count and the count into timecode text, with a shorter form for
 * lengths and a plain text for the rate itself.
 */
#include "core/edit/CutTimecode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korvessan::CutTimecode {

std::string string(double seconds, double rate) {
  double roundedRate = std::round(rate);
  // At least 1, so the divisions below never divide by zero.
  int64_t base = std::isfinite(roundedRate) && roundedRate > 1 ? static_cast<int64_t>(std::min(roundedRate, 1e6)) : 1;
  // At 29.97, 100 s is 2997 frames; against a base of 30 that reads "01:39:27".
  double count = std::round(seconds * rate);
  // Held to what a cut can hold, so no input reaches an undefined conversion.
  if (!std::isfinite(count) || count < 0) count = 0;
  count = std::min(count, 9.0e15);
  auto frames = static_cast<int64_t>(count);
  int64_t s = frames / base;
  int64_t f = frames % base;
  if (s < 3600) return fmt::format("{:02d}:{:02d}:{:02d}", s / 60, s % 60, f);
  return fmt::format("{:d}:{:02d}:{:02d}:{:02d}", s / 3600, s / 60 % 60, s % 60, f);
}

std::string length(double seconds, double rate) {
  std::string text = string(seconds, rate);
  // "00:05:12" becomes "0:05:12".
  if (text.size() == 8 && text[0] == '0') text.erase(0, 1);
  return text;
}

std::string rate(double fps) {
  std::string text = fmt::format("{:.3f}", fps);
  // Infinity and NaN print without a point and are returned as they are.
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace korvessan::CutTimecode
