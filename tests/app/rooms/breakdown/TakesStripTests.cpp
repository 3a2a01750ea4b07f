// The takes a breakdown row shows for its shot.
#include "app/rooms/breakdown/TakesStrip.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using TakesStrip::Strip;
using TakesStrip::Tile;

namespace {

// Each take is filed under its own asset ID, so an ID given twice would keep the last entry alone.
Dailies logged(std::vector<std::tuple<std::string, std::string, bool>> takes) {
  Dailies d;
  for (auto& [id, code, circled] : takes) {
    TakeInfo t;
    t.assetID = id;
    t.code = code;
    t.circled = circled;
    d.takes[id] = t;
  }
  return d;
}

TEST(TakesStrip, TheFirstThreeFiledInTheOrderOfTheirCodesAndHowManyMore) {
  Dailies dailies = logged({{"a", "T10", false}, {"b", "T2", true}, {"c", "T1", false}, {"d", "T0", true}});
  struct Case {
    const char* name;
    ShotCoverage coverage;
    Strip expected;
  };
  // The cut to three comes before the sort: in the case of four, a, b and c are taken in coverage
  // order and then sorted to T1, T2, T10, while d counts as the 1 more.
  const Case cases[] = {
      {"planned", ShotCoverage::planned(), {true, {}, 0}},
      {"missing", ShotCoverage::missing(), {true, {}, 0}},
      {"needs footage", ShotCoverage::needsFootage(), {true, {}, 0}},
      {"to make", ShotCoverage::toMake(), {true, {}, 0}},
      {"got nothing: an empty strip", ShotCoverage::gotTakes({}), {false, {}, 0}},
      // Digit runs by value: T2 before T10.
      {"three",
       ShotCoverage::gotTakes({"a", "b", "c"}),
       {false, {{"c", "T1", false}, {"b", "T2", true}, {"a", "T10", false}}, 0}},
      // The fourth never shows, circled and lowest code though it is.
      {"four",
       ShotCoverage::gotTakes({"a", "b", "c", "d"}),
       {false, {{"c", "T1", false}, {"b", "T2", true}, {"a", "T10", false}}, 1}},
      {"not logged: no code, not circled, first",
       ShotCoverage::gotTakes({"b", "x"}),
       {false, {{"x", "", false}, {"b", "T2", true}}, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TakesStrip::make(c.coverage, dailies), c.expected);
  }
  // None of t0 to t9 is logged, yet they count like other takes: three show and 10 - 3 = 7 are
  // left.
  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i) ten.push_back("t" + std::to_string(i));
  EXPECT_EQ(TakesStrip::make(ShotCoverage::gotTakes(ten), dailies).more, 7);
}

TEST(TakesStrip, EqualCodesKeepTheCoverageOrder) {
  // T1 and t1 are equal only when letter case is ignored. The coverage names q before p, so a sort
  // that fell back on the ID, or put T before t, would give p first and fail.
  Dailies dailies = logged({{"p", "T1", false}, {"q", "t1", false}});
  Strip strip = TakesStrip::make(ShotCoverage::gotTakes({"q", "p"}), dailies);
  ASSERT_EQ(strip.tiles.size(), 2u);
  EXPECT_EQ(strip.tiles[0].assetID, "q");
  EXPECT_EQ(strip.tiles[1].assetID, "p");
}

}  // namespace
