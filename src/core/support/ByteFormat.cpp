/*
 * Tries the units from KB upwards and settles on the first whose rounded value stays below 1000,
 * with TB taking whatever is left. The number is then stripped of trailing zeros and its thousands
 * are separated.
 */
#include "core/support/ByteFormat.hpp"

#include <fmt/format.h>

#include <cmath>

namespace korvessan::ByteFormat {

namespace {

struct Unit {
  const char* name;
  double scale;
  int decimals;
};

constexpr Unit units[] = {{"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2}, {"TB", 1e12, 2}};

std::string grouped(const std::string& number) {
  const size_t dot = number.find('.');
  std::string whole = number.substr(0, dot);
  const std::string rest = dot == std::string::npos ? "" : number.substr(dot);
  for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(size_t(i), ",");
  return whole + rest;
}

}  // namespace

std::string storage(std::int64_t bytes) {
  if (bytes <= 0) return "Zero KB";
  for (size_t i = 0; i < std::size(units); ++i) {
    const Unit& unit = units[i];
    const double step = std::pow(10.0, unit.decimals);
    // Rounded before the test below: 999,500 bytes give 1000 KB, so MB is taken and "1 MB" shown.
    double value = std::round(double(bytes) / unit.scale * step) / step;
    // A count that rounds up to the next unit's thousand is shown in that unit.
    if (value >= 1000 && i + 1 < std::size(units)) continue;
    if (i == 0 && value < 1) value = 1;
    std::string text = fmt::format("{:.{}f}", value, unit.decimals);
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    return grouped(text) + " " + unit.name;
  }
  return "Zero KB";
}

}  // namespace korvessan::ByteFormat
