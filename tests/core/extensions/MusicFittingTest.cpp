#include "core/edit/EditFixture.hpp"

#include "core/extensions/MusicFitting.hpp"

using namespace korvessan;
using namespace korvessan::edittest;

namespace {

// A song of `count` two-second bars in 4/4 at 120 beats a minute, its first
// beat at `lead`; every bar sounds like itself only unless `alike` pairs it
// with another, and every level is the same.
MusicMaterial song(size_t count, double seconds, double lastHit, double lead = 0,
                   std::vector<std::pair<size_t, size_t>> alike = {}) {
  MusicMaterial m;
  m.seconds = seconds;
  m.lastHit = lastHit;
  for (size_t b = 0; b < count; ++b) {
    m.grid.bars.push_back(static_cast<int64_t>(4 * b));
    for (int k = 0; k < 4; ++k) m.grid.beats.push_back(lead + 2.0 * static_cast<double>(b) + 0.5 * k);
  }
  for (size_t b = 0; b < count; ++b) {
    std::vector<float> v(count, 0.f);
    v[b] = 1.f;
    m.bars.push_back(v);
    m.levels.push_back(-12.f);
  }
  for (auto [a, b] : alike) m.bars[b] = m.bars[a];
  return m;
}

void expectPieces(const MusicPlan& plan, std::vector<SecondsRange> pieces) {
  ASSERT_EQ(plan.pieces.size(), pieces.size());
  for (size_t k = 0; k < pieces.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(plan.pieces[k].start, pieces[k].start, 1e-9);
    EXPECT_NEAR(plan.pieces[k].end, pieces[k].end, 1e-9);
  }
}

TEST(MusicFitting, WholeFadedAndLeadInCases) {
  struct Case {
    const char* name;
    MusicMaterial material;
    double length;
    std::vector<SecondsRange> pieces;
    std::string said;
    std::optional<double> fadeIn, fadeOut;
  } cases[] = {
      // Exactly as long as asked: the song whole, nothing else.
      {"exact", song(16, 32, 31.5), 32, {{0, 32}}, "bars 1\u201316 to its end", std::nullopt, std::nullopt},
      // Longer by less than its ring-out after the last hit: the ring is cut and faded.
      {"ring", song(16, 34, 31.8), 33.5, {{0, 33.5}}, "bars 1\u201316 to its end, faded", std::nullopt, 1.0},
      // The lead-in before the first bar is left out, and the start faded in.
      {"lead-in", song(16, 32.5, 32, 0.5), 32.2, {{0.3, 32.5}}, "bars 1\u201316 to its end", 0.01, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MusicPlan plan = MusicFitting::plan(c.material, c.length, "Tide");
    expectPieces(plan, c.pieces);
    EXPECT_NEAR(plan.length(), c.length, 1e-9);
    EXPECT_EQ(plan.said, c.said);
    EXPECT_TRUE(plan.joins.empty());
    EXPECT_TRUE(plan.warnings.empty());
    EXPECT_EQ(plan.fadeIn, c.fadeIn);
    EXPECT_EQ(plan.fadeOut, c.fadeOut);
    EXPECT_EQ(plan.crossfade, 0.01);
  }
}

TEST(MusicFitting, ASixBarJoinIsDoubtfulAndNamesCleanLengths) {
  // Bars 5 and 11 (and the bars before them) sound alike: leaving out six
  // bars there is the cheapest way to 20 s, but six bars isn't a whole phrase.
  MusicPlan plan = MusicFitting::plan(song(16, 32, 31.5, 0, {{4, 10}, {5, 11}}), 20, "Tide");
  expectPieces(plan, {{0, 9.998}, {21.998, 32}});
  EXPECT_NEAR(plan.length(), 20, 1e-9);
  EXPECT_EQ(plan.said, "bars 1\u20135, then bars 12\u201316 to its end");
  EXPECT_EQ(plan.joins, std::vector<std::string>{"bar 5 into bar 12 (88% alike)"});
  EXPECT_EQ(plan.warnings, std::vector<std::string>{"The join from bar 5 into bar 12 isn\u2019t between alike bars; "
                                                    "listen to it, or fit to 32.0 s, which join cleanly."});
  EXPECT_FALSE(plan.fadeIn);
  EXPECT_FALSE(plan.fadeOut);

  // With an eight-bar join between alike bars too, a shorter clean length is offered as well.
  MusicPlan both = MusicFitting::plan(song(16, 32, 31.5, 0, {{4, 10}, {5, 11}, {6, 14}, {7, 15}}), 20, "Tide");
  EXPECT_EQ(both.joins, plan.joins);
  EXPECT_EQ(both.warnings, std::vector<std::string>{"The join from bar 5 into bar 12 isn\u2019t between alike bars; "
                                                    "listen to it, or fit to 16.0 s or 32.0 s, which join cleanly."});
}

TEST(MusicFitting, EqualCostsKeepTheFirstFound) {
  // Every bar sounds the same: every eight-bar join costs the same, and the
  // first in the table (from bar 1) is kept.
  MusicMaterial same = song(16, 32, 31.5);
  for (auto& bar : same.bars) bar = same.bars[0];
  MusicPlan plan = MusicFitting::plan(same, 16, "Tide");
  EXPECT_EQ(plan.joins, std::vector<std::string>{"bar 1 into bar 10 (100% alike)"});
  EXPECT_EQ(plan.said, "bars 1\u20131, then bars 10\u201316 to its end");
  expectPieces(plan, {{0, 1.998}, {17.998, 32}});
  EXPECT_TRUE(plan.warnings.empty());

  // Longer than the song: only bars played again reach it.
  MusicPlan longer = MusicFitting::plan(same, 48, "Tide");
  EXPECT_NEAR(longer.length(), 48, 1e-9);
  ASSERT_EQ(longer.joins.size(), 1u);
  EXPECT_EQ(longer.joins[0], "bar 9 into bar 2 (100% alike)");
  EXPECT_GT(longer.pieces[1].start, 0);
  EXPECT_LT(longer.pieces[1].start, longer.pieces[0].end);
}

TEST(MusicFitting, JoinTableLeavesOutNeighbours) {
  std::vector<MusicFitting::Join> table = MusicFitting::joinTable(song(6, 12, 11.5));
  // Bars 1 to 5 each way, two or more apart: (1,3) (1,4) (1,5) (2,4) (2,5) (3,1) (3,5) ...
  ASSERT_EQ(table.size(), 12u);
  EXPECT_EQ(table[0].x, 1);
  EXPECT_EQ(table[0].y, 3);
  for (const auto& j : table) EXPECT_GE(std::llabs(j.x - j.y), 2);
  // Orthogonal bars, two apart at one level: 0.12 + 1.
  EXPECT_NEAR(table[0].cost, 1.12, 1e-6);
}

TEST(MusicFitting, Refusals) {
  MusicMaterial three = song(3, 6, 5.5);
  MusicMaterial unmatched = song(8, 16, 15.5);
  unmatched.levels.pop_back();
  struct Case {
    const char* name;
    MusicMaterial material;
    double length;
    std::string code, message;
  } cases[] = {
      {"no length", song(16, 32, 31.5), 0, "bad_argument", "fit needs a length."},
      {"three bars", three, 4, "no_beat", "Tide is too short to fit by its bars."},
      {"levels short", unmatched, 10, "no_beat", "Tide is too short to fit by its bars."},
      {"far too long", song(16, 32, 31.5), 100, "bad_argument",
       "Tide can be fitted to about 64 s at most with two joins; place it twice for longer."},
      {"shorter than a beat", song(16, 32, 31.5), 0.2, "bad_argument",
       "Tide can\u2019t be fitted to 0.2 s by its bars."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectRefusal([&] { MusicFitting::plan(c.material, c.length, "Tide"); }, c.code, c.message);
  }
}

TEST(MusicFitting, MaterialKeepsItsJSONForm) {
  MusicMaterial m = song(4, 8, 7.5);
  m.grid.changes = {3};
  JSONValue j = encode(m);
  EXPECT_EQ(j["grid"]["bars"], (JSONValue{0, 4, 8, 12}));
  EXPECT_EQ(j["grid"]["changes"], (JSONValue{3}));
  EXPECT_EQ(j["seconds"], 8);
  EXPECT_EQ(j["lastHit"], 7.5);
  EXPECT_EQ(decode<MusicMaterial>(j), m);
  EXPECT_EQ(std::hash<MusicMaterial>{}(m), std::hash<MusicMaterial>{}(decode<MusicMaterial>(j)));

  // A plan leaves out the fades it doesn't have.
  MusicPlan plan = MusicFitting::plan(song(16, 32, 31.5), 32, "Tide");
  JSONValue p = encode(plan);
  EXPECT_FALSE(p.contains("fadeIn") || p.contains("fadeOut"));
  EXPECT_EQ(p["pieces"], (JSONValue{{{"end", 32}, {"start", 0}}}));
  EXPECT_EQ(decode<MusicPlan>(p), plan);
}

}  // namespace
