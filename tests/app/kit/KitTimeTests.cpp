// The kit's time texts and shape tags.
#include "app/kit/KitValues.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvessan::testing::kittimetests {

using namespace korvessan;

namespace {

// Checks the time texts and shape tags worked out from raw numbers, largely as tables that pair
// inputs with expected results. The constants declared first are the only thing the tests share. A
// failed row is reported with its inputs, and the loop goes on to the next one.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const std::string none = "\u2013:\u2013\u2013";

// The limit is 360000 s, tested on the raw value: 359999.6 passes and then rounds up to 100:00:00,
// while 360000 itself gives the dashes. A finite negative counts as 0, but minus infinity gives
// the dashes. 0.7 − 0.2 lands just under 0.5, where a plain std::round would give 0:00.
TEST(KitTime, LengthsRoundToTheSecondAndTestTheLimitBeforeRounding) {
  struct Case {
    double seconds;
    std::string text;
  } cases[] = {{0, "0:00"},
               {59.49, "0:59"},
               {59.5, "1:00"},
               // A change reel of half a second, summed in floating point.
               {0.7 - 0.2, "0:01"},
               {0.4999, "0:00"},
               {3599.4, "59:59"},
               {3599.5, "1:00:00"},
               {-3, "0:00"},
               {359999.4, "99:59:59"},
               {359999.6, "100:00:00"},
               {360000, none},
               {nan, none},
               {inf, none},
               {-inf, none}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(Timecode::duration(c.seconds), c.text);
  }
}

// The rate is rounded first, so 65.5 at 23.976 gives 0.5 × 24 = 12 frames. Rates that round below
// 1 count as 1, which leaves no frame to name and reads "exactly". A NaN rate falls back to 24,
// and 1e300 is held to 1e15, hence 0.5 × 1e15 frames.
TEST(KitTime, MomentsTruncateToTheSecondAndCountFramesOfTheRoundedRate) {
  struct Case {
    double seconds, fps;
    std::string text;
  } cases[] = {
      {10, 24, "0:10 exactly"},
      {65.125, 24, "1:05 and 3 frames"},
      {3.3, 30, "0:03 and 9 frames"},
      {1.999, 24, "0:01 and 23 frames"},
      {10.04, 25, "0:10 and 1 frame"},  // (10.04 − 10) × 25 falls just short of 1
      {59.6, 24, "0:59 and 14 frames"},
      {65.125, 0.4, "1:05 exactly"},
      {65.125, 0, "1:05 exactly"},
      {65.125, -30, "1:05 exactly"},
      {65.125, nan, "1:05 and 3 frames"},
      {65.5, 23.976, "1:05 and 12 frames"},
      {65.5, 29.97, "1:05 and 15 frames"},
      {nan, 24, none + " exactly"},
      {360000, 24, none + " exactly"},
      {-2, 24, "0:00 exactly"},
      {1.5, 1e300, "0:01 and 500000000000000 frames"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds) + " at " + std::to_string(c.fps));
    EXPECT_EQ(Timecode::withFrames(c.seconds, c.fps), c.text);
  }
  EXPECT_EQ(Timecode::frameRate(inf), 24);
  EXPECT_EQ(Timecode::frameRate(59.94), 60);
  // The frame here counts from zero; frameOfSecond shows it one higher.
  EXPECT_EQ(Timecode::split(1.999, 24), (Timecode::Split{1, 23}));
  EXPECT_EQ(Timecode::split(2.9999999, 24), (Timecode::Split{2, 23}));  // never past R − 1
}

TEST(KitTime, TheLabelCountsFramesFromOneAndSaysTheRateInItsHelp) {
  EXPECT_EQ(Timecode::labelHelp(65.125, 24),
            "1:05 and 3 frames, at 24 frames a second. \u2190 and \u2192 step one frame.");
  EXPECT_EQ(Timecode::frameOfSecond(65.125, 24), "\u00b7 frame 4 of 24");
  // 0.4 rounds to 0 and is raised to 1, so the second has a single frame.
  EXPECT_EQ(Timecode::frameOfSecond(3.3, 0.4), "\u00b7 frame 1 of 1");
  EXPECT_EQ(Timecode::frameOfSecond(nan, 24), "\u00b7 frame 1 of 24");
  EXPECT_EQ(Timecode::frameOfSecond(1, nan), "\u00b7 frame 1 of 24");
}

// The longer side is 13 and the other scales with it, but not below 5: 1920 × 1080 gives 13 × 1080
// / 1920 = 7.3125. Rows in pairs pin the name boundaries, such as 1.049 Square and 1.05 Wide.
TEST(KitTime, ShapeTagsNameTheRatioAndKeepTheGlyphBetween5And13) {
  struct Case {
    std::int64_t width, height;
    std::string name;
    double glyphWidth, glyphHeight;
  } cases[] = {
      {1920, 1080, "Wide", 13, 7.3125},
      {1080, 1920, "Vertical", 7.3125, 13},
      {1080, 1350, "Portrait", 10.4, 13},
      {1080, 1080, "Square", 13, 13},
      {2048, 858, "Widescreen", 13, 5.4463},
      {205, 100, "Widescreen", 13, 6.3415},
      {70, 100, "Portrait", 9.1, 13},
      {69, 100, "Vertical", 8.97, 13},
      {10000, 100, "Widescreen", 13, 5},
      {100, 10000, "Vertical", 5, 13},
      {0, 0, "Square", 13, 13},
      {-5, 1080, "Vertical", 5, 13},
      {1049, 1000, "Square", 13, 12.393},
      {1050, 1000, "Wide", 13, 12.381},
      {950, 1000, "Square", 12.35, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " × " + std::to_string(c.height));
    EXPECT_EQ(ShapeTag::name(c.width, c.height), c.name);
    auto glyph = ShapeTag::glyph(c.width, c.height);
    // The table's sizes are rounded to four places, so exact equality would fail.
    EXPECT_NEAR(glyph.width, c.glyphWidth, 0.001);
    EXPECT_NEAR(glyph.height, c.glyphHeight, 0.001);
  }
}

}  // namespace

}  // namespace korvessan::testing::kittimetests
