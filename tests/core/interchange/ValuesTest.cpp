#include "core/KorvessanError.hpp"
#include "core/interchange/Texts.hpp"
#include "core/interchange/Values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvessan::testing {
namespace {

using Interchange::Rational;

TEST(InterchangeRational, ReducesAndWrites) {
  EXPECT_EQ(Rational(6, -4), Rational(-3, 2));
  EXPECT_EQ(Rational(6, -4).description(), "-3/2s");
  EXPECT_EQ(Rational(0, 7).d, 1);
  EXPECT_EQ(Rational(0, 7).description(), "0s");
  EXPECT_EQ(Rational(4, 2).description(), "2s");
  EXPECT_EQ((Rational(1, 3) + Rational(1, 6)).description(), "1/2s");
  EXPECT_EQ((Rational(1001, 30000) + Rational(1001, 30000)).description(), "1001/15000s");
  EXPECT_EQ((Rational(1, 2) - Rational(3, 4)).description(), "-1/4s");
  EXPECT_LT(Rational(1, 3), Rational(1, 2));
  EXPECT_GT(Rational(-1, 3), Rational(-1, 2));
  // The extremes of 64 bits reduce without overflowing.
  const int64_t most = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(Rational(most, most).description(), "1s");
  EXPECT_THROW(Rational(std::numeric_limits<int64_t>::min(), -1), KorvessanError);
}

TEST(InterchangeRational, FrameGrid) {
  const FrameRate film(24, 1), ntsc(30000, 1001);
  EXPECT_EQ(Rational::of(48, film).description(), "2s");
  EXPECT_EQ(Rational::of(49, film).description(), "49/24s");
  EXPECT_EQ(Rational::of(1, ntsc).description(), "1001/30000s");
  EXPECT_EQ(Rational::showing(1.041666, film).description(), "25/24s");
  EXPECT_EQ(Rational::showing(1.0416, film).description(), "1s");
  EXPECT_EQ(Rational::covering(0.000004, film).description(), "0s");
  EXPECT_EQ(Rational::covering(0.0001, film).description(), "1/24s");
  EXPECT_EQ(Rational::covering(0.05, film).description(), "1/12s");
  EXPECT_EQ(Rational::frames(0.02083, film), 0);
  EXPECT_EQ(Rational::frames(0.020834, film), 1);
  EXPECT_EQ(Rational::frames(-0.0625, film), -2);  // halves away from zero
  EXPECT_EQ(Rational::on(1.01, film).description(), "1s");
  // A time that is no number, or too far for a frame count, has no frame.
  for (double bad : {std::nan(""), HUGE_VAL, 1e300}) {
    EXPECT_FALSE(Rational::framesIf(bad, film));
    EXPECT_THROW(Rational::frames(bad, film), KorvessanError);
    EXPECT_THROW(Rational::showing(bad, film), KorvessanError);
  }
}

TEST(InterchangeValues, Numbers) {
  struct Case {
    double x;
    const char* text;
  };
  for (const Case& c : std::initializer_list<Case>{{0.5, "0.5"},
                                                   {100, "100"},
                                                   {-20.00004, "-20"},
                                                   {-0.00001, "0"},
                                                   {2.0, "2"},
                                                   {0.1234, "0.1234"},
                                                   {12345.678, "12345.7"},
                                                   {17.77777, "17.7778"},
                                                   {1234567.8, "1.23457e+06"},
                                                   {1e20, "100000000000000000000"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Interchange::number(c.x), c.text);
  }
}

TEST(InterchangeValues, KeyTimes) {
  const double frame = 1.0 / 24;
  EXPECT_EQ(Interchange::keyTimes({Keyframe(0, 1, "smooth"), Keyframe(1, 2)}, frame),
            (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
  EXPECT_EQ(Interchange::keyTimes({Keyframe(1, 2), Keyframe(0, 1, "hold")}, frame),
            (std::vector<double>{0, 1 - frame, 1}));
  EXPECT_EQ(Interchange::keyTimes({Keyframe(0, 1, "smooth"), Keyframe(frame, 2)}, frame),
            (std::vector<double>{0, frame}));
  EXPECT_TRUE(Interchange::keyTimes({}, frame).empty());
}

TEST(InterchangeValues, BlendModes) {
  EXPECT_EQ(Interchange::blendMode("screen"), 10);
  EXPECT_EQ(Interchange::blendMode("add"), 8);
  EXPECT_FALSE(Interchange::blendMode("difference"));
}

TEST(InterchangeTexts, XmlSafeFileURLAndFileNames) {
  // Forbidden characters and broken UTF-8 go; tab, line feed and carriage return stay.
  EXPECT_EQ(Interchange::xmlSafe(std::string("a\x01"
                                             "b\tc\nd\re\xff"
                                             "f\xef\xbf\xbeg",
                                             15)),
            "ab\tc\nd\ref"
            "g");
  EXPECT_EQ(Interchange::xmlSafe("Ünïcode – ok"), "Ünïcode – ok");
  EXPECT_EQ(Interchange::fileURL("/films/My Film/./take #1/../take%2.mov"), "file:///films/My%20Film/take%252.mov");
  EXPECT_EQ(Interchange::fileURL("/a/é~_-.b"), "file:///a/%C3%A9~_-.b");

  EXPECT_EQ(Interchange::fileName("01 Title 00:02:00/x\ny", ".mov"), "01 Title 00-02-00-x-y.mov");
  // A long name is cut at a character boundary so the file name fits in 255 bytes.
  std::string longName;
  for (int i = 0; i < 200; ++i) longName += "é";
  std::string name = Interchange::fileName(longName, ".mov");
  EXPECT_LE(name.size(), 255u);
  EXPECT_EQ(name.size(), 250u + 4u);
  EXPECT_TRUE(name.ends_with(".mov"));
  EXPECT_EQ(Interchange::xmlSafe(name), name);
  EXPECT_EQ(Interchange::fileName(".."), "-");
}

}  // namespace
}  // namespace korvessan::testing
