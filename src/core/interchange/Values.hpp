#pragma once

// Exact times on a frame grid and the short number texts of the interchange
// documents.

#include "core/model/Keyframe.hpp"
#include "core/model/MediaTime.hpp"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessan::Interchange {

// n / d seconds, always reduced with a positive denominator. A value whose
// reduced form does not fit 64 bits is refused with "invalid_time" rather
// than written wrong.
struct Rational {
  int64_t n = 0;
  int64_t d = 1;

  Rational() = default;
  Rational(int64_t numerator, int64_t denominator);

  double seconds() const { return static_cast<double>(n) / static_cast<double>(d); }
  // "2s", "1001/30000s", "-3/2s".
  std::string description() const;

  static const Rational zero;

  // round(s × N / D), halves away from zero; none for a time that is not
  // finite or whose frame count does not fit 64 bits.
  static std::optional<int64_t> framesIf(double seconds, FrameRate rate);
  // As framesIf; "invalid_time" where it has none.
  static int64_t frames(double seconds, FrameRate rate);
  static Rational of(int64_t frames, FrameRate rate);
  static Rational on(double seconds, FrameRate rate);
  // The frame on screen at s, and the whole frames covering a length of s.
  static Rational showing(double seconds, FrameRate rate);
  static Rational covering(double seconds, FrameRate rate);

  bool operator==(const Rational&) const = default;
  std::strong_ordering operator<=>(const Rational& other) const;
};

Rational operator+(const Rational& a, const Rational& b);
Rational operator-(const Rational& a, const Rational& b);

// Four decimals at most: a whole number as an integer, else "%g".
std::string number(double x);

// The key times and, where keys lie far apart, the in-between times that
// keep a hold or an ease visible to a linear reader.
std::vector<double> keyTimes(std::vector<Keyframe> keys, double frame);

// The blends the timeline can express, with their mode numbers.
const std::vector<std::pair<std::string, int>>& blendModes();
std::optional<int> blendMode(std::string_view blend);

}  // namespace korvessan::Interchange
