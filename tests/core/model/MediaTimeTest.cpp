/*
 * Pins down exact rational time, a 64-bit value over a 32-bit timescale, together with the ranges,
 * frame rates, JSON and clock texts built on it. Cases are compared either with ==, which looks at
 * the amount of time, or through expectSame, which looks at the stored value and timescale; the
 * split matters because one amount can be held in several forms. Invalid times behave much like
 * NaN: they carry through arithmetic, give no intersection and are unequal to themselves.
 */
#include "core/model/MediaTime.hpp"
#include "core/model/PlainTime.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

namespace korvessan::mediatimetest {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

MediaTime secs(double s) {
  return MediaTime::fromSeconds(s);
}

// Compares the stored fields, since == calls 1/2 and 300000/600000 equal and an invalid time
// unequal even to itself. The timescale an operation picks, and the invalid form 0/0, show up here
// and not in ==.
void expectSame(const MediaTime& got, int64_t value, int32_t timescale) {
  EXPECT_EQ(got.value, value);
  EXPECT_EQ(got.timescale, timescale);
}

TEST(MediaTime, EqualityOrderAndHashAcrossTimescales) {
  MediaTime half(1, 2), halfFine(300000, 600000);
  EXPECT_EQ(half, halfFine);
  // Times that compare equal must hash equal, or the unordered_set below could keep both.
  EXPECT_EQ(half.hash(), halfFine.hash());
  EXPECT_FALSE(half < halfFine);
  EXPECT_FALSE(halfFine < half);
  EXPECT_TRUE(half <= halfFine && half >= halfFine);
  EXPECT_LT(MediaTime(1, 2), MediaTime(2, 3));
  // Cross-multiplied, -1 × 2 = -2 is greater than -1 × 3 = -3, so the order holds for negative
  // times too.
  EXPECT_GT(MediaTime(-1, 3), MediaTime(-1, 2));

  EXPECT_EQ(MediaTime(0, 1), MediaTime::zero);
  EXPECT_EQ(MediaTime(0, 1).hash(), MediaTime::zero.hash());
  EXPECT_EQ(MediaTime(-7, 7).hash(), MediaTime(-600000, 600000).hash());

  std::unordered_set<MediaTime> set{MediaTime(1, 2), MediaTime(3, 6), MediaTime(300000, 600000)};
  EXPECT_EQ(set.size(), 1u);
}

TEST(MediaTime, InvalidTimeFromNonFiniteSeconds) {
  for (double s : {kNaN, kInf, -kInf}) {
    SCOPED_TRACE(s);
    MediaTime t = secs(s);
    expectSame(t, 0, 0);
    EXPECT_FALSE(t.isValid());
    EXPECT_TRUE(std::isnan(t.seconds()));
    EXPECT_EQ(t.description(), "Invalid time");
    // As with NaN, comparing with == cannot find an invalid time; isValid() can.
    EXPECT_NE(t, t);
    // An invalid time sorts after every valid one and never before itself.
    EXPECT_FALSE(t < t);
    EXPECT_LT(MediaTime(kMax, 1), t);
  }
  // A negative timescale is as invalid as a zero one, whatever the value.
  EXPECT_NE(MediaTime(5, -1), MediaTime(5, -1));
  EXPECT_TRUE(std::isnan(MediaTime(5, -1).seconds()));
}

TEST(MediaTime, FromSeconds) {
  struct Case {
    double seconds;
    int64_t value;
    int32_t timescale;
  };
  // The usual timescale is 600000, so 1.5 s is 900000 units and a frame of 1001/30000 s is exactly
  // 20020. 1e14 s would need 6e19 units, past the 64-bit limit of about 9.22e18; halving the
  // timescale three times, to 75000, gives 7.5e18, which fits.
  const Case cases[] = {
      {1.5, 900000, 600000},
      {-2.25, -1350000, 600000},
      {0.0, 0, 600000},
      {1001.0 / 30000.0, 20020, 600000},
      // Rounded to the nearest unit, halves away from zero.
      {0.5 / 600000, 1, 600000},
      {-0.5 / 600000, -1, 600000},
      {0.4 / 600000, 0, 600000},
      // Too large for 64 bits at 600000: held at a coarser timescale.
      {1e14, 7500000000000000000, 75000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    expectSame(secs(c.seconds), c.value, c.timescale);
  }
  EXPECT_DOUBLE_EQ(secs(1.5).seconds(), 1.5);
  EXPECT_DOUBLE_EQ(secs(1e14).seconds(), 1e14);
  // Nothing can hold 2^63 seconds or more.
  for (double s : {9.3e18, -9.3e18, 1e300, -1e300}) {
    SCOPED_TRACE(s);
    // 9.3e18 is just past 2^63, about 9.22e18, so even timescale 1 cannot hold it. The result is
    // invalid, not clamped.
    expectSame(secs(s), 0, 0);
  }
}

TEST(MediaTime, SumsAndDifferences) {
  struct Case {
    MediaTime a, b;
    bool subtract;
    int64_t value;
    int32_t timescale;
  };
  // A sum takes the least common multiple of the two timescales and is not reduced: 1/2 + 1/3 is
  // 5/6, while two halves at 600000 stay 600000/600000. 65537 × 65539 is over 2^31 - 1, so that
  // sum, about 65534.00005 units at the highest timescale, is rounded. kMax + kMax at 600000 is
  // 2^64 - 2, and one halving brings it back to kMax at 300000. At timescale 1 nothing is left to
  // halve, so overflow there gives the invalid time.
  const Case cases[] = {
      {{1, 2}, {1, 3}, false, 5, 6},
      {{300000, 600000}, {300000, 600000}, false, 600000, 600000},
      {{1, 2}, {1, 3}, true, 1, 6},
      {{1001, 30000}, {1, 1}, false, 31001, 30000},
      {{1001, 30000}, {900000, 600000}, true, -879980, 600000},
      // Timescales whose multiple passes 2^31 - 1: held at 2^31 - 1, rounded.
      {{1, 65537}, {1, 65539}, false, 65534, 2147483647},
      // Beyond 64 bits at the same timescale: the timescale is halved.
      {{kMax, 600000}, {kMax, 600000}, false, kMax, 300000},
      {{kMin, 1}, {1, 1}, true, 0, 0},
      {{kMax, 1}, {kMax, 1}, false, 0, 0},
      {{kMin, 1}, {kMin, 1}, false, 0, 0},
      {{kMax, 2}, {kMax, 2}, false, kMax, 1},
      // Invalid operands give the invalid time.
      {{1, 0}, {1, 1}, false, 0, 0},
      {{1, 1}, {1, -5}, true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.description() + (c.subtract ? " - " : " + ") + c.b.description());
    expectSame(c.subtract ? c.a - c.b : c.a + c.b, c.value, c.timescale);
  }
  // Frame times at 30000/1001 add up without drift.
  MediaTime t = MediaTime::zero;
  FrameRate ntsc(30000, 1001);
  // Each frame is 1001/30000 s, or 20020 units at 600000. 30000 of them make 600600000 units,
  // exactly 1001 s, where adding up doubles could leave a small error.
  for (int i = 0; i < 30000; ++i) t += ntsc.frameDuration();
  EXPECT_EQ(t, MediaTime(1001, 1));
  expectSame(t, 600600000, 600000);
}

TEST(MediaTime, Scaling) {
  struct Case {
    MediaTime t;
    double factor;
    int64_t value;
    int32_t timescale;
  };
  // The timescale stays as it is and the value is rounded: 1001 × 0.7 = 700.7 becomes 701. In the
  // halving case the exact answer is 3 × 2^61 - 1.5; the expected value is 3 × 2^61, the nearest
  // double, so the last digits of huge results are not exact.
  const Case cases[] = {
      {{900000, 600000}, 3, 2700000, 600000},
      {{900000, 600000}, 0.7, 630000, 600000},
      {{1001, 30000}, 0.7, 701, 30000},
      {{900000, 600000}, 0, 0, 600000},
      {{-900000, 600000}, 0, 0, 600000},
      {{1, 2}, -2, -2, 2},
      // Overflow halves the timescale until the value fits.
      {{kMax / 2, 600000}, 3, 6917529027641081856, 300000},
      {{kMax, 1}, 2, 0, 0},
      {{kMin, 1}, 1e300, 0, 0},
      {{5, 600000}, kNaN, 0, 0},
      {{5, 600000}, kInf, 0, 0},
      {{5, 0}, 2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t.description() + " * " + std::to_string(c.factor));
    MediaTime got = c.t.scaled(c.factor);
    expectSame(got, c.value, c.timescale);
  }
}

TEST(MediaTime, Description) {
  struct Case {
    MediaTime t;
    const char* text;
  };
  // The text is minutes, seconds and hundredths with no hours, so 3725 s reads 62:05.00, and
  // negative times read as zero. Rounding to hundredths comes before the split into minutes:
  // 59.996 becomes 60.00 and then 01:00.00. kMax at timescale 2 is 2^62 - 0.5 s, which as a double
  // is 2^62, hence 04.00 and not 03.50. kMax at timescale 1 becomes 2^63 as a double and gets the
  // invalid text.
  const Case cases[] = {
      {secs(75.5), "01:15.50"},
      {secs(3725), "62:05.00"},
      {secs(-3), "00:00.00"},
      {secs(0), "00:00.00"},
      {secs(59.994), "00:59.99"},
      // Never "60.00": the carry goes into the minute.
      {secs(59.996), "01:00.00"},
      {secs(119.999), "02:00.00"},
      {MediaTime(1001, 30000), "00:00.03"},
      {MediaTime(kMax, 1), "Invalid time"},
      {MediaTime(kMax, 2), "76861433640456465:04.00"},
      {MediaTime(1, 0), "Invalid time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.t.description(), c.text);
  }
}

TEST(MediaRange, ValidityContainmentAndIntersection) {
  auto r = [](double s, double e) { return MediaRange::fromSeconds(s, e); };
  // A range includes its start but not its end, so 0.999 is inside and 1 is outside, and
  // back-to-back ranges share no moment.
  MediaRange one = r(0, 1);
  EXPECT_TRUE(one.isValid());
  EXPECT_TRUE(one.contains(secs(0)));
  EXPECT_TRUE(one.contains(secs(0.999)));
  EXPECT_FALSE(one.contains(secs(1)));
  EXPECT_FALSE(one.contains(secs(-0.001)));
  EXPECT_FALSE(one.contains(MediaTime::invalid()));
  EXPECT_EQ(one.end(), MediaTime(1, 1));

  // A valid range needs a start of zero or later and a duration above zero. Empty, reversed,
  // negative and non-finite ranges all fail, and the empty and reversed ones contain nothing.
  EXPECT_FALSE(r(1, 1).isValid());
  EXPECT_FALSE(r(1, 1).contains(secs(1)));
  EXPECT_FALSE(r(2, 1).contains(secs(1.5)));
  EXPECT_FALSE(r(-1, 1).isValid());
  EXPECT_FALSE(r(kNaN, 1).isValid());
  EXPECT_FALSE(r(0, kInf).isValid());
  EXPECT_FALSE(MediaRange(MediaTime::zero, MediaTime(1, 0)).contains(secs(0.5)));

  struct Case {
    MediaRange a, b;
    std::optional<MediaRange> want;
  };
  // The overlap runs from the later start to the earlier end, in either order of the operands.
  // Ranges that only touch, as 0..1 and 1..2 do, give nullopt and not an empty range.
  const Case cases[] = {
      {r(0, 2), r(1, 3), r(1, 2)},
      {r(1, 3), r(0, 2), r(1, 2)},
      {r(0, 1), r(1, 2), std::nullopt},
      {r(0, 3), r(1, 2), r(1, 2)},
      {r(0, 1), r(0, 1), r(0, 1)},
      {r(0, 1), r(5, 6), std::nullopt},
      {r(0, 1), MediaRange(MediaTime(0, 0), secs(1)), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.start.description() + ".." + c.a.end().description() + " & " + c.b.start.description());
    auto got = c.a.intersection(c.b);
    // Has to be an ASSERT: with a result but no expected value, the comparison below would read an
    // empty optional.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.want);
    }
  }
  // Equal starts: the argument's own representation is kept.
  MediaRange fine(MediaTime(600000, 600000), secs(1));
  MediaRange coarse(MediaTime(1, 1), MediaTime(1, 1));
  // Both starts are one second, so == could not tell which form was kept.
  expectSame(fine.intersection(coarse)->start, 1, 1);
  expectSame(coarse.intersection(fine)->start, 600000, 600000);

  EXPECT_EQ(MediaRange(MediaTime(1, 2), MediaTime(1, 1)),
            MediaRange(MediaTime(300000, 600000), MediaTime(600000, 600000)));
  EXPECT_EQ(MediaRange(MediaTime(1, 2), MediaTime(1, 1)).hash(),
            MediaRange(MediaTime(300000, 600000), MediaTime(600000, 600000)).hash());
  // One invalid part is enough to make a range unequal to itself.
  MediaRange bad(MediaTime::invalid(), secs(1));
  EXPECT_NE(bad, bad);
}

TEST(FrameRate, ValuesAndNearest) {
  // Unlike times, frame rates compare by their two numbers, so 30/1 and 60/2 differ though they
  // run equally fast.
  EXPECT_NE(FrameRate(30, 1), FrameRate(60, 2));
  EXPECT_EQ(FrameRate(30000, 1001), FrameRate(30000, 1001));
  EXPECT_DOUBLE_EQ(FrameRate(30000, 1001).value(), 29.97002997002997);
  EXPECT_TRUE(std::isinf(FrameRate(30, 0).value()));
  // A frame lasts the inverse of the rate, so numerator and denominator change places.
  expectSame(FrameRate(30000, 1001).frameDuration(), 1001, 30000);

  struct Case {
    double fps;
    FrameRate want;
  };
  // A rate very close to 24000/1001, 30000/1001 or 60000/1001 takes that fraction: 23.98 is 0.004
  // away from 23.976 and does, 23.97 is 0.006 away and becomes 24. Other rates round to a whole
  // number, 24.5 up to 25, and are held between 1 and 240. NaN ends at 240, as infinity does.
  const Case cases[] = {
      {23.98, {24000, 1001}}, {23.97, {24, 1}},       {29.97, {30000, 1001}}, {25, {25, 1}},   {0.2, {1, 1}},
      {1000, {240, 1}},       {59.94, {60000, 1001}}, {59.93, {60, 1}},       {-5, {1, 1}},    {kNaN, {240, 1}},
      {239.5, {240, 1}},      {239.4, {239, 1}},      {kInf, {240, 1}},       {-kInf, {1, 1}}, {24.5, {25, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fps);
    EXPECT_EQ(FrameRate::nearest(c.fps), c.want);
  }
}

TEST(TimeValues, JSONForms) {
  EXPECT_EQ(encodeText(secs(1.5)), R"({"timescale":600000,"value":900000})");
  EXPECT_EQ(encodeText(MediaRange(MediaTime(1, 2), MediaTime(1001, 30000))),
            R"({"duration":{"timescale":30000,"value":1001},"start":{"timescale":2,"value":1}})");
  EXPECT_EQ(encodeText(FrameRate(30000, 1001)), R"({"denominator":1001,"numerator":30000})");

  // The lowest 64-bit value has to arrive exactly, so the number must be read as an integer, and
  // the order of the keys is free.
  MediaTime t = decodeText<MediaTime>(R"({"value":-9223372036854775808,"timescale":2147483647})");
  expectSame(t, kMin, 2147483647);
  auto range = decodeText<MediaRange>(encodeText(MediaRange::fromSeconds(2, 3.5)));
  EXPECT_EQ(range, MediaRange::fromSeconds(2, 3.5));
  EXPECT_EQ(decodeText<FrameRate>(R"({"denominator":1,"numerator":25})"), FrameRate(25, 1));

  struct Bad {
    const char* text;
    const char* message;
  };
  // A null message means that the error code alone is checked. 2147483648 and 9223372036854775808
  // are each one past what their field can hold and must be refused, not wrapped; a number written
  // as text is refused too.
  const Bad bad[] = {
      {R"({"value":1})", "timescale is required."},
      {R"({"timescale":600000,"value":1.5})", "value: Expected an integer but found 1.5."},
      {R"({"timescale":2147483648,"value":1})", nullptr},
      {R"({"timescale":600000,"value":9223372036854775808})", nullptr},
      {R"({"timescale":"600000","value":1})", nullptr},
      {R"([1,2])", nullptr},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.text);
    try {
      decodeText<MediaTime>(b.text);
      ADD_FAILURE() << "decoded";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "invalid_arguments");
      if (b.message) {
        EXPECT_EQ(e.message(), b.message);
      }
    }
  }
  try {
    decodeText<MediaRange>(R"({"start":{"timescale":1,"value":0},"duration":{"value":3}})");
    ADD_FAILURE() << "decoded";
  } catch (const KorvessanError& e) {
    // The message gives the whole path to the missing key, not just its last name.
    EXPECT_EQ(e.message(), "duration.timescale is required.");
  }
  EXPECT_THROW(decodeText<FrameRate>(R"({"numerator":30})"), KorvessanError);
}

TEST(PlainTime, Text) {
  struct Case {
    double seconds;
    const char* text;
  };
  // Unlike description(), this text cuts fractions off: 59.9 stays 0:59 and 3599.99 stays 59:59.
  // Hours appear from 3600 on, and 359999 is the last second that fits; from 100 hours on, and for
  // any non-finite input, dashes are shown. -5 reads as zero, yet minus infinity gives dashes.
  const Case cases[] = {
      {-5, "0:00"},       {0, "0:00"},       {59.9, "0:59"},      {61, "1:01"},
      {3599.99, "59:59"}, {3600, "1:00:00"}, {3725.5, "1:02:05"}, {359999, "99:59:59"},
      {360000, "–:––"},   {kNaN, "–:––"},    {kInf, "–:––"},      {-kInf, "–:––"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(PlainTime::text(c.seconds), c.text);
  }
}

}  // namespace

}  // namespace korvessan::mediatimetest
