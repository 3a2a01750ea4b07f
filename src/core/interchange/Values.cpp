/*
 * Turns times in double seconds into exact, reduced fractions on a frame grid, and prepares
 * numbers, key times and blend codes for writing. A time is scaled to a frame position, brought to
 * a whole frame by rounding, floor or ceiling, and turned back into seconds by Rational::of. The
 * value constructor, of and both operators go through make, which works in 128 bits and narrows
 * after reducing. Times that can't be held throw "invalid_time", while framesIf returns none.
 */
#include "core/interchange/Values.hpp"

#include "core/KorvessanError.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvessan::Interchange {

namespace {

using Wide = __int128;

[[noreturn]] void tooFar() {
  throw KorvessanError("invalid_time", "A time of this cut is too far out to write.");
}

Wide gcd(Wide a, Wide b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    Wide t = a % b;
    a = b;
    b = t;
  }
  return a;
}

bool fits(Wide v) {
  return v >= std::numeric_limits<int64_t>::min() && v <= std::numeric_limits<int64_t>::max();
}

Rational make(Wide n, Wide d) {
  // A zero denominator counts as 1, so 5/0 becomes 5 s.
  if (d == 0) d = 1;
  // The sign lives in the numerator: operator<=> cross-multiplies and would give the reverse order
  // with a negative denominator, and the defaulted == compares fields, so equal values need one
  // form.
  if (d < 0) {
    n = -n;
    d = -d;
  }
  Wide g = gcd(n, d);
  if (g > 1) {
    n /= g;
    d /= g;
  }
  if (n == 0) d = 1;
  if (!fits(n) || !fits(d)) tooFar();
  Rational r;
  r.n = static_cast<int64_t>(n);
  r.d = static_cast<int64_t>(d);
  return r;
}

// s × N / D as a frame position, or none when that cannot be a frame count.
std::optional<double> position(double seconds, FrameRate rate) {
  if (rate.numerator <= 0 || rate.denominator <= 0) return std::nullopt;
  double x = seconds * rate.numerator / rate.denominator;
  // 9.2e18 lies just below 2^63 (about 9.223e18), which keeps the later cast to int64_t defined.
  // NaN and infinity fail the finite test.
  if (!std::isfinite(x) || std::abs(x) >= 9.2e18) return std::nullopt;
  return x;
}

int64_t whole(std::optional<double> x) {
  if (!x || !std::isfinite(*x) || std::abs(*x) >= 9.2e18) tooFar();
  return static_cast<int64_t>(*x);
}

}  // namespace

const Rational Rational::zero{};

Rational::Rational(int64_t numerator, int64_t denominator) {
  *this = make(numerator, denominator);
}

std::string Rational::description() const {
  return d == 1 ? fmt::format("{}s", n) : fmt::format("{}/{}s", n, d);
}

std::optional<int64_t> Rational::framesIf(double seconds, FrameRate rate) {
  auto x = position(seconds, rate);
  if (!x) return std::nullopt;
  return static_cast<int64_t>(std::round(*x));
}

int64_t Rational::frames(double seconds, FrameRate rate) {
  auto f = framesIf(seconds, rate);
  if (!f) tooFar();
  return *f;
}

Rational Rational::of(int64_t frames, FrameRate rate) {
  if (rate.numerator <= 0 || rate.denominator <= 0) tooFar();
  // A frame lasts D/N seconds: at 30000/1001, 30 frames give 30030/30000, reduced to 1001/1000.
  return make(static_cast<Wide>(frames) * rate.denominator, rate.numerator);
}

Rational Rational::on(double seconds, FrameRate rate) {
  return of(frames(seconds, rate), rate);
}

Rational Rational::showing(double seconds, FrameRate rate) {
  auto x = position(seconds, rate);
  // The 0.0001 of a frame absorbs floating-point error: position 2.99995 shows frame 3, not 2.
  return of(whole(x ? std::optional<double>(std::floor(*x + 0.0001)) : std::nullopt), rate);
}

Rational Rational::covering(double seconds, FrameRate rate) {
  auto x = position(seconds, rate);
  // The tolerance runs the other way here: a length of 3.00005 frames is covered by 3, not 4.
  return of(whole(x ? std::optional<double>(std::ceil(*x - 0.0001)) : std::nullopt), rate);
}

std::strong_ordering Rational::operator<=>(const Rational& other) const {
  Wide left = static_cast<Wide>(n) * other.d, right = static_cast<Wide>(other.n) * d;
  return left < right   ? std::strong_ordering::less
         : left > right ? std::strong_ordering::greater
                        : std::strong_ordering::equal;
}

Rational operator+(const Rational& a, const Rational& b) {
  // Brings both to the least common denominator: 1/4 + 1/6 has g = 2 and lcm = 12, so 3/12 + 2/12
  // = 5/12.
  Wide g = gcd(a.d, b.d);
  Wide lcm = static_cast<Wide>(a.d) / g * b.d;
  return make(static_cast<Wide>(a.n) * (lcm / a.d) + static_cast<Wide>(b.n) * (lcm / b.d), lcm);
}

Rational operator-(const Rational& a, const Rational& b) {
  // Negated in 128 bits because the smallest int64_t has no positive counterpart in 64.
  return a + make(-static_cast<Wide>(b.n), b.d);
}

std::string number(double x) {
  double y = std::round(x * 10000) / 10000;
  if (!std::isfinite(y)) return fmt::format("{:g}", y);
  // Also catches negative zero, so -0.00001 is written "0" and not "-0".
  if (y == 0) return "0";
  // "g" alone would write a large whole number such as 12345678 with an exponent.
  if (y == std::floor(y)) return fmt::format("{:.0f}", y);
  return fmt::format("{:g}", y);
}

std::vector<double> keyTimes(std::vector<Keyframe> keys, double frame) {
  std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.t < b.t; });
  std::vector<double> times;
  for (size_t i = 0; i < keys.size(); ++i) {
    const Keyframe& key = keys[i];
    times.push_back(key.t);
    if (i + 1 >= keys.size()) continue;
    double next = keys[i + 1].t, gap = next - key.t;
    // Close or coinciding keys get no extra times. Above 1.5 frames, a hold's extra time still
    // falls more than half a frame after its key, so the result stays in order.
    if (!(gap > 1.5 * frame)) continue;
    // With keys at 0 and 1 and a frame of 0.04, a hold yields 0, 0.96, 1 and a smooth ease 0,
    // 0.25, 0.5, 0.75, 1.
    if (key.ease == "hold") {
      times.push_back(next - frame);
    } else if (key.ease == "smooth") {
      for (double part : {0.25, 0.5, 0.75}) times.push_back(key.t + part * gap);
    }
  }
  return times;
}

const std::vector<std::pair<std::string, int>>& blendModes() {
  static const std::vector<std::pair<std::string, int>> table{
      {"normal", 0}, {"screen", 10}, {"multiply", 4}, {"overlay", 14}, {"add", 8}};
  return table;
}

// The match is exact, including case; an unknown name gives none, not the "normal" mode.
std::optional<int> blendMode(std::string_view blend) {
  for (const auto& [name, mode] : blendModes())
    if (name == blend) return mode;
  return std::nullopt;
}

}  // namespace korvessan::Interchange
