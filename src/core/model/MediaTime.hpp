#pragma once

// Exact media time: a count of units at a number of units per second. Times
// are never reduced, yet compare, order and hash as the rationals they are.
// Arithmetic runs on 128-bit intermediates and answers the invalid time
// (value 0 at timescale 0) rather than overflowing.

#include "core/json/Coding.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace korvessan {

struct MediaTime {
  // Times made from seconds use this many units per second; every common
  // frame rate (24, 25, 30, 48, 50, 60 and the 1001 rates) lands on whole units.
  static constexpr int32_t secondsTimescale = 600000;

  int64_t value = 0;
  int32_t timescale = secondsTimescale;

  constexpr MediaTime() = default;
  constexpr MediaTime(int64_t v, int32_t ts) : value(v), timescale(ts) {}

  // Rounded to the nearest unit at 600000 (halves away from zero). NaN and
  // infinities give the invalid time; seconds too large for 64 bits at 600000
  // are held at a coarser timescale, and beyond 2^63 s give the invalid time.
  static MediaTime fromSeconds(double seconds);

  static const MediaTime zero;
  static constexpr MediaTime invalid() { return MediaTime(0, 0); }

  // NaN when the timescale is below 1.
  double seconds() const;
  bool isValid() const { return timescale > 0; }
  // "mm:ss.ss" or "Invalid time".
  std::string description() const;

  // The time times `factor` at this timescale, rounded to a unit. A
  // non-finite factor, an invalid time or a result beyond 64 bits even at
  // timescale 1 gives the invalid time.
  MediaTime scaled(double factor) const;

  size_t hash() const;
};

inline constexpr MediaTime MediaTime::zero{0, MediaTime::secondsTimescale};

// Exact sum and difference (the invalid time when either side is invalid or
// the result cannot be held).
MediaTime operator+(const MediaTime& a, const MediaTime& b);
MediaTime operator-(const MediaTime& a, const MediaTime& b);
MediaTime& operator+=(MediaTime& a, const MediaTime& b);
MediaTime& operator-=(MediaTime& a, const MediaTime& b);

// Exact order of the rationals; invalid times sort after every valid time and
// alongside each other.
bool operator<(const MediaTime& a, const MediaTime& b);
inline bool operator>(const MediaTime& a, const MediaTime& b) {
  return b < a;
}
inline bool operator<=(const MediaTime& a, const MediaTime& b) {
  return !(b < a);
}
inline bool operator>=(const MediaTime& a, const MediaTime& b) {
  return !(a < b);
}
// An invalid time equals no time, itself included.
bool operator==(const MediaTime& a, const MediaTime& b);
inline bool operator!=(const MediaTime& a, const MediaTime& b) {
  return !(a == b);
}

// A half-open stretch [start, start + duration). Nothing is checked when it is
// made; isValid says whether it can be used.
struct MediaRange {
  MediaTime start;
  MediaTime duration;

  constexpr MediaRange() = default;
  constexpr MediaRange(MediaTime s, MediaTime d) : start(s), duration(d) {}

  // From seconds; the duration is end - start taken in floating point first.
  static MediaRange fromSeconds(double start, double end);

  MediaTime end() const { return start + duration; }
  bool isValid() const;
  bool contains(const MediaTime& t) const;
  // None when the ranges only touch or do not meet.
  std::optional<MediaRange> intersection(const MediaRange& other) const;

  size_t hash() const;
};

bool operator==(const MediaRange& a, const MediaRange& b);
inline bool operator!=(const MediaRange& a, const MediaRange& b) {
  return !(a == b);
}

// Frames per `denominator` seconds; never reduced, so 30/1 and 60/2 differ.
struct FrameRate {
  int32_t numerator = 30;
  int32_t denominator = 1;

  constexpr FrameRate() = default;
  constexpr FrameRate(int32_t n, int32_t d) : numerator(n), denominator(d) {}

  double value() const;
  // One frame: value = denominator at timescale = numerator.
  MediaTime frameDuration() const { return MediaTime(denominator, numerator); }
  // A measured or asked-for rate as a frame rate: the 1001 rates when close,
  // else whole frames per second from 1 to 240.
  static FrameRate nearest(double fps);

  size_t hash() const;

  bool operator==(const FrameRate&) const = default;
};

// Readable test failures: "1001/30000 (00:00.03)".
void PrintTo(const MediaTime& t, std::ostream* os);
void PrintTo(const MediaRange& r, std::ostream* os);

void toJSON(JSONValue& out, const MediaTime& t);
void fromJSON(const JsonIn& in, MediaTime& t);
void toJSON(JSONValue& out, const MediaRange& r);
void fromJSON(const JsonIn& in, MediaRange& r);
void toJSON(JSONValue& out, const FrameRate& r);
void fromJSON(const JsonIn& in, FrameRate& r);

}  // namespace korvessan

template <>
struct std::hash<korvessan::MediaTime> {
  size_t operator()(const korvessan::MediaTime& t) const noexcept { return t.hash(); }
};
template <>
struct std::hash<korvessan::MediaRange> {
  size_t operator()(const korvessan::MediaRange& r) const noexcept { return r.hash(); }
};
template <>
struct std::hash<korvessan::FrameRate> {
  size_t operator()(const korvessan::FrameRate& r) const noexcept { return r.hash(); }
};
