/*
 * Checks how takes are lined up by their sound. Two level curves at 100 values a second are
 * matched to an offset, a match and an overlap, and such pairwise links are then joined into
 * groups of takes on one clock. The matching tests run on seeded synthetic curves and the grouping
 * tests on hand-written links, so neither needs a media file; the last test renders sound and
 * measures a curve from it.
 */
#include "media/sound/SoundSync.hpp"

#include "core/KorvessanError.hpp"
#include "media/sound/SoundFixtures.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <random>

namespace korvessan {
namespace {

// A level curve with the ups and downs of speech: smoothed noise.
std::vector<float> speechLike(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<float> noise;
  std::vector<float> out(n);
  float v = 0;
  // Each value keeps 0.8 of the one before, so neighbours are alike while distant stretches are
  // not.
  for (float& x : out) x = v = 0.8f * v + noise(random);
  return SoundSync::standardized(out);
}

TEST(SoundSync, MatchesCurvesAtTheirOffset) {
  std::vector<float> a = speechLike(3000, 1);
  std::vector<float> b(a.begin() + 500, a.end());
  // b starts at value 500 of a, which is 5.0 s, and they share 2500 values, or 25 s. Swapping the
  // arguments flips the sign of the offset.
  auto ab = SoundSync::match(a, b);
  ASSERT_TRUE(ab);
  EXPECT_NEAR(ab->offset, 5.0, 0.005);
  EXPECT_GT(ab->match, 0.95);
  EXPECT_NEAR(ab->overlap, 25.0, 1e-9);
  auto ba = SoundSync::match(b, a);
  ASSERT_TRUE(ba);
  EXPECT_NEAR(ba->offset, -5.0, 0.005);

  auto self = SoundSync::match(a, a);
  ASSERT_TRUE(self);
  EXPECT_NEAR(self->offset, 0, 1e-6);
  EXPECT_NEAR(self->match, 1.0, 1e-5);
  EXPECT_DOUBLE_EQ(self->overlap, 30.0);
  EXPECT_TRUE(self->isSameMoment());

  EXPECT_FALSE(SoundSync::match(std::vector<float>(a.begin(), a.begin() + 999), a));
  // 1000 values match only where the other covers all of them.
  std::vector<float> thousand(a.begin() + 700, a.begin() + 1700);
  auto t = SoundSync::match(a, thousand);
  ASSERT_TRUE(t);
  EXPECT_NEAR(t->offset, 7.0, 0.005);
  EXPECT_DOUBLE_EQ(t->overlap, 10.0);
  // A constant curve standardises to zeros and agrees with nothing.
  std::vector<float> flat = SoundSync::standardized(std::vector<float>(2000, 3.0f));
  EXPECT_EQ(flat, std::vector<float>(2000, 0.0f));
  // A flat curve still yields a result, with a match of 0, where a curve that is too short yields
  // none.
  auto none = SoundSync::match(a, flat);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->match, 0);
}

TEST(SoundSync, CorrelationAndPercentile) {
  // Lags -1, 0, 1, 2 of [1 2 3] against [1 1].
  EXPECT_EQ(SoundSync::correlate({1, 2, 3}, {1, 1}), (std::vector<float>{1, 3, 5, 3}));
  EXPECT_TRUE(SoundSync::correlate({}, {1}).empty());
  EXPECT_EQ(SoundSync::percentile({}, 0.9), 0);
  // The input need not be sorted. The 0.9 point falls between 4 and 5, and the lower value is
  // returned, not a blend.
  EXPECT_EQ(SoundSync::percentile({5, 1, 4, 2, 3}, 0.9), 4);
  EXPECT_EQ(SoundSync::percentile({5, 1, 4, 2, 3}, 1.0), 5);
}

SoundSync::Match same(double offset, double match) {
  return SoundSync::Match{offset, match, 20};
}

TEST(SoundSync, GroupsFollowTheLinks) {
  // The curves hold no values, since these groups come from links and levels alone; B is the
  // loudest.
  std::map<std::string, SoundSync::Curve> curves{{"A", {{}, 0.1f, 1}}, {"B", {{}, 0.5f, 1}}, {"C", {{}, 0.2f, 1}}};
  // A leads as the sound-only take although it is the quietest. C is reached through B, so its
  // offset is 5 + 3 = 8 and its match the weaker of 0.9 and 0.7.
  auto g = SoundSync::groups({{"A", "B", same(5, 0.9)}, {"B", "C", same(3, 0.7)}}, curves, {"A"}, 1000);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].soundAssetID, "A");
  EXPECT_EQ(g[0].method, "sound");
  EXPECT_EQ(g[0].createdAt, 1000);
  EXPECT_EQ(g[0].id.rfind("sync-", 0), 0u);
  EXPECT_EQ(g[0].takes, (std::vector<SyncedTake>{{"A", 0, 1}, {"B", 5.0, 0.9}, {"C", 8.0, 0.7}}));

  // Disagreeing links: the breadth-first search takes A's own link to C first.
  auto d = SoundSync::groups({{"A", "B", same(5, 0.9)}, {"B", "C", same(3, 0.9)}, {"A", "C", same(10, 0.8)}}, curves,
                             {"A"}, 0);
  ASSERT_EQ(d.size(), 1u);
  // The way through B would have given 5 + 3 = 8.
  EXPECT_EQ(d[0].take("C")->offset, 10.0);

  // Without a sound-only file the loudest curve leads; offsets move onto its
  // clock, and a take's match is the weakest link on its own path from the
  // root (the smallest id), so the root itself keeps 1.
  auto loud = SoundSync::groups({{"A", "B", same(5.0004, 0.657)}}, curves, {}, 0);
  ASSERT_EQ(loud.size(), 1u);
  EXPECT_EQ(loud[0].takes, (std::vector<SyncedTake>{{"B", 0, 1}, {"A", -5.0, 1}}));
  auto chain = SoundSync::groups({{"A", "B", same(5, 0.9)}, {"A", "C", same(3, 0.95)}}, curves, {}, 0);
  ASSERT_EQ(chain.size(), 1u);
  // From the root A, B lies at 5 and C at 3; on B's clock C moves to 3 - 5 = -2.
  EXPECT_EQ(chain[0].takes, (std::vector<SyncedTake>{{"B", 0, 1}, {"A", -5.0, 1}, {"C", -2.0, 0.95}}));

  // The first link falls short on its match, the second on its overlap.
  EXPECT_TRUE(SoundSync::groups({{"A", "B", {5, 0.59, 20}}, {"A", "C", {5, 0.9, 9.99}}}, curves, {}, 0).empty());
  EXPECT_TRUE(SoundSync::groups({{"A", "A", same(0, 1)}}, curves, {}, 0).empty());
  auto two = SoundSync::groups({{"A", "B", same(1, 0.9)}, {"C", "D", same(2, 0.9)}}, curves, {}, 0);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NE(two[0].id, two[1].id);
}

TEST(SoundSync, CurveOfATake) {
  testing::TestFolder folder;
  MediaAsset take = testing::soundTake(folder / "t.wav", "anoisesrc=d=12:a=0.3:r=44100");
  auto c = SoundSync::curve(take);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->trackID, take.audio[0].id);
  EXPECT_NEAR(static_cast<double>(c->values.size()), 1200, 1);
  EXPECT_GT(c->level, 0.03f);
  JSONValue j = encode(*c);
  EXPECT_EQ(decode<SoundSync::Curve>(j), *c);
  j.erase("level");
  EXPECT_THROW(decode<SoundSync::Curve>(j), KorvessanError);

  MediaAsset silent = testing::soundTake(folder / "s.wav", "anullsrc=r=48000:cl=mono", {"-t", "2"});
  EXPECT_FALSE(SoundSync::curve(silent));
  MediaAsset none = silent;
  // Without an audio track the result is empty, not an error, even for a path that names no file.
  none.audio.clear();
  none.path = (folder / "missing.wav").string();
  EXPECT_FALSE(SoundSync::curve(none));
}

}  // namespace
}  // namespace korvessan
