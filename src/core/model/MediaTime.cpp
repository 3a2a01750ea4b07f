/*
 * Keeps times as whole units over a timescale, and builds ranges, frame rates, hashes and JSON
 * around them. Sums, differences and comparisons work in 128-bit integers and round only when a
 * result is settled at a timescale, while scaling and conversion from seconds go through doubles.
 * A result too large for 64 bits gives up precision first, by halving its timescale, and becomes
 * invalid only when even whole seconds do not fit. Invalid operands give invalid results, so a
 * chain of sums can be checked once at its end.
 */
#include "core/model/MediaTime.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <ostream>

namespace korvessan {

namespace {

using i128 = __int128;

// The running seed is shifted and mixed in, so the order in which values are combined matters.
void hashCombine(size_t& seed, size_t v) {
  seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

constexpr i128 kMin64 = std::numeric_limits<int64_t>::min();
constexpr i128 kMax64 = std::numeric_limits<int64_t>::max();
constexpr int32_t kMaxTimescale = std::numeric_limits<int32_t>::max();
// 2^63 as a double: the first whole number that no longer fits in 64 bits.
constexpr double kTwo63 = 9223372036854775808.0;

bool fits64(i128 v) {
  return v >= kMin64 && v <= kMax64;
}
bool fits64(double v) {
  // The upper bound is strict because the largest 64-bit integer has no exact double; it rounds up
  // to 2^63, which would overflow when cast. NaN fails both comparisons.
  return v >= -kTwo63 && v < kTwo63;
}

// num / den rounded to the nearest whole number, halves away from zero; den > 0.
i128 roundDiv(i128 num, i128 den) {
  i128 q = num / den;
  i128 r = num % den;
  if (r < 0) r = -r;
  // Division truncates toward zero, so this adds the missing step: 7 / 2 gives 3 with remainder 1
  // and becomes 4, and -7 / 2 becomes -4. The sign comes from `num` because the quotient may be 0,
  // as with -1 / 2.
  if (r * 2 >= den) q += num < 0 ? -1 : 1;
  return q;
}

// The exact rational num / den held at `timescale`, or at the largest halving
// of it at which the value fits in 64 bits. |num| stays below 2^96 and
// timescale below 2^31, so num * timescale cannot overflow 128 bits.
MediaTime settle(i128 num, i128 den, int32_t timescale) {
  for (int32_t ts = timescale; ts > 0; ts /= 2) {
    // Each try starts again from the exact fraction, so rounding errors do not build up from one
    // halving to the next.
    i128 v = roundDiv(num * ts, den);
    if (fits64(v)) return MediaTime(static_cast<int64_t>(v), ts);
  }
  return MediaTime::invalid();
}

MediaTime combine(const MediaTime& a, const MediaTime& b, bool subtract) {
  if (!a.isValid() || !b.isValid()) return MediaTime::invalid();
  // Widened before it is negated, since the negative of the smallest 64-bit value does not fit in
  // 64 bits.
  i128 bv = subtract ? -static_cast<i128>(b.value) : static_cast<i128>(b.value);
  if (a.timescale == b.timescale) return settle(a.value + bv, a.timescale, a.timescale);
  int64_t g = std::gcd(a.timescale, b.timescale);
  // For 1/2 + 1/3 the common timescale is 6, the numerator below is 1 * 3 + 1 * 2 = 5 over 6, and
  // the result is 5/6 with no rounding. Both timescales are below 2^31, so the product fits in 64
  // bits.
  int64_t lcm = static_cast<int64_t>(a.timescale) / g * b.timescale;
  i128 num = static_cast<i128>(a.value) * b.timescale + bv * a.timescale;
  i128 den = static_cast<i128>(a.timescale) * b.timescale;
  // A common timescale beyond 32 bits is capped, and `settle` then rounds the sum to the nearest
  // unit at the cap.
  auto ts = static_cast<int32_t>(std::min<int64_t>(lcm, kMaxTimescale));
  return settle(num, den, ts);
}

// A double of whole units held at `timescale`, or at a halving of it where the
// value would not fit; `unitsAt(ts)` gives the unrounded units at ts.
template <class UnitsAt>
MediaTime holdRounded(int32_t timescale, UnitsAt unitsAt) {
  for (int32_t ts = timescale; ts > 0; ts /= 2) {
    double v = std::round(unitsAt(ts));
    if (fits64(v)) return MediaTime(static_cast<int64_t>(v), ts);
  }
  return MediaTime::invalid();
}

}  // namespace

MediaTime MediaTime::fromSeconds(double seconds) {
  if (!std::isfinite(seconds)) return invalid();
  return holdRounded(secondsTimescale, [&](int32_t ts) { return seconds * ts; });
}

double MediaTime::seconds() const {
  if (timescale < 1) return std::numeric_limits<double>::quiet_NaN();
  return static_cast<double>(value) / static_cast<double>(timescale);
}

std::string MediaTime::description() const {
  double s = seconds();
  // The upper limit protects the cast to a 64-bit integer below. Negative times get past it and
  // are shown as zero.
  if (timescale < 1 || !std::isfinite(s) || !(s < kTwo63)) return "Invalid time";
  s = std::max(s, 0.0);
  // Minutes are not split into hours: 3725.5 s prints as "62:05.50".
  int64_t minutes = static_cast<int64_t>(s) / 60;
  std::string secs = fmt::format("{:05.2f}", std::fmod(s, 60.0));
  // 59.996 s would print as 60.00; it belongs to the next minute.
  if (secs == "60.00") {
    ++minutes;
    secs = "00.00";
  }
  return fmt::format("{:02d}:{}", minutes, secs);
}

MediaTime MediaTime::scaled(double factor) const {
  if (!isValid() || !std::isfinite(factor)) return invalid();
  double units = static_cast<double>(value) * factor;
  double ts0 = timescale;
  // The unhalved timescale uses the product as it is, avoiding a needless factor. At a halved one
  // the units shrink in proportion: half the timescale needs half the units.
  return holdRounded(timescale, [&](int32_t ts) { return ts == timescale ? units : units * (ts / ts0); });
}

size_t MediaTime::hash() const {
  // Lowest terms, so equal times hash alike whatever their timescale.
  uint64_t d = timescale > 1 ? static_cast<uint64_t>(timescale) : 1;
  // Negating as unsigned gives the right magnitude even for the smallest 64-bit value, where
  // signed negation would overflow.
  uint64_t mag = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // 300/600 has a divisor of 300 and hashes as 1/2. Zero over 600 has a divisor of 600 and hashes
  // as 0/1, like zero at any other timescale.
  auto g = static_cast<int64_t>(std::gcd(mag, d));
  size_t seed = 0;
  hashCombine(seed, std::hash<int64_t>{}(value / g));
  hashCombine(seed, std::hash<int64_t>{}(timescale / g));
  return seed;
}

MediaTime operator+(const MediaTime& a, const MediaTime& b) {
  return combine(a, b, false);
}
MediaTime operator-(const MediaTime& a, const MediaTime& b) {
  return combine(a, b, true);
}
MediaTime& operator+=(MediaTime& a, const MediaTime& b) {
  return a = a + b;
}
MediaTime& operator-=(MediaTime& a, const MediaTime& b) {
  return a = a - b;
}

// Invalid times sort after all valid ones and are not less than each other, which keeps the
// ordering usable for sorting.
bool operator<(const MediaTime& a, const MediaTime& b) {
  if (!a.isValid()) return false;
  if (!b.isValid()) return true;
  // Cross-multiplying compares the fractions exactly, and 128 bits hold the products. It keeps the
  // order because valid timescales are positive.
  return static_cast<i128>(a.value) * b.timescale < static_cast<i128>(b.value) * a.timescale;
}

bool operator==(const MediaTime& a, const MediaTime& b) {
  // An invalid time equals nothing, not even itself, so test for one with `isValid`.
  if (!a.isValid() || !b.isValid()) return false;
  return static_cast<i128>(a.value) * b.timescale == static_cast<i128>(b.value) * a.timescale;
}

// --- MediaRange --------------------------------------------------------------

MediaRange MediaRange::fromSeconds(double start, double end) {
  // The second member is a length, not an end: 1.0 to 3.5 is stored as start 1.0 and duration 2.5.
  return MediaRange(MediaTime::fromSeconds(start), MediaTime::fromSeconds(end - start));
}

bool MediaRange::isValid() const {
  // Stricter than the checks in `contains` and `intersection`, which ask only that the times
  // themselves be valid. Here the start must not be negative and the length must be above zero.
  return start.isValid() && duration.isValid() && !(start < MediaTime::zero) && duration > MediaTime::zero;
}

bool MediaRange::contains(const MediaTime& t) const {
  if (!t.isValid() || !start.isValid() || !duration.isValid()) return false;
  // The end is left out, so of two ranges that meet, the meeting instant belongs to the later one.
  return start <= t && t < end();
}

// 0 to 5 s and 3 to 8 s overlap from 3 s for 2 s. Ranges that only touch give no result, because
// the overlap must have some length.
std::optional<MediaRange> MediaRange::intersection(const MediaRange& other) const {
  if (!start.isValid() || !duration.isValid() || !other.start.isValid() || !other.duration.isValid())
    return std::nullopt;
  MediaTime s = start > other.start ? start : other.start;
  MediaTime e1 = end(), e2 = other.end();
  // An end too large to hold is invalid and sorts last, so the other range's end is taken. The
  // result is invalid only when both ends are.
  MediaTime e = e2 < e1 ? e2 : e1;
  if (!e.isValid() || !(s < e)) return std::nullopt;
  return MediaRange(s, e - s);
}

size_t MediaRange::hash() const {
  size_t seed = start.hash();
  hashCombine(seed, duration.hash());
  return seed;
}

bool operator==(const MediaRange& a, const MediaRange& b) {
  return a.start == b.start && a.duration == b.duration;
}

// --- FrameRate ---------------------------------------------------------------

double FrameRate::value() const {
  return static_cast<double>(numerator) / static_cast<double>(denominator);
}

// Rates within 0.005 of the three 1001-based ones get the exact fraction, so 23.98 becomes
// 24000/1001. The rest round to a whole rate: 25.2 gives 25 and 0.3 gives 1.
FrameRate FrameRate::nearest(double fps) {
  if (std::abs(fps - 24000.0 / 1001.0) < 0.005) return FrameRate(24000, 1001);
  if (std::abs(fps - 30000.0 / 1001.0) < 0.005) return FrameRate(30000, 1001);
  if (std::abs(fps - 60000.0 / 1001.0) < 0.005) return FrameRate(60000, 1001);
  double r = std::round(fps);
  // The limit is tested on the double before the cast, so a huge rate cannot overflow 32 bits.
  // Rates of 240 and up, and NaN, which fails the comparison, end at 240.
  if (r < 240) return FrameRate(static_cast<int32_t>(std::max(r, 1.0)), 1);
  return FrameRate(240, 1);
}

size_t FrameRate::hash() const {
  // The two terms are hashed as they stand, without being reduced as in `MediaTime::hash`.
  size_t seed = std::hash<int32_t>{}(numerator);
  hashCombine(seed, std::hash<int32_t>{}(denominator));
  return seed;
}

void PrintTo(const MediaTime& t, std::ostream* os) {
  *os << fmt::format("{}/{} ({})", t.value, t.timescale, t.description());
}

void PrintTo(const MediaRange& r, std::ostream* os) {
  *os << "[";
  PrintTo(r.start, os);
  *os << " for ";
  PrintTo(r.duration, os);
  *os << "]";
}

// --- JSON --------------------------------------------------------------------

void toJSON(JSONValue& out, const MediaTime& t) {
  // The pair is written instead of seconds, so a time comes back exactly, with its own timescale.
  out = JSONValue::object();
  put(out, "timescale", t.timescale);
  put(out, "value", t.value);
}

void fromJSON(const JsonIn& in, MediaTime& t) {
  in.req("timescale", t.timescale);
  in.req("value", t.value);
}

void toJSON(JSONValue& out, const MediaRange& r) {
  out = JSONValue::object();
  put(out, "duration", r.duration);
  put(out, "start", r.start);
}

void fromJSON(const JsonIn& in, MediaRange& r) {
  in.req("duration", r.duration);
  in.req("start", r.start);
}

void toJSON(JSONValue& out, const FrameRate& r) {
  out = JSONValue::object();
  put(out, "denominator", r.denominator);
  put(out, "numerator", r.numerator);
}

void fromJSON(const JsonIn& in, FrameRate& r) {
  in.req("denominator", r.denominator);
  in.req("numerator", r.numerator);
}

}  // namespace korvessan
