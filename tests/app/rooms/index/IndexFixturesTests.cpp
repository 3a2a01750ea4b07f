// The footage index scenes' data: the sample shots cover their take without
// gaps, the sounds end on laughter, and the search film swaps its last three
// fillers for named takes and holds a finished search of nine hits.

#include "app/models/FootageIndexModel.hpp"
#include "app/rooms/dailies/DailiesFixtures.hpp"
#include "app/rooms/index/IndexFixtures.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

TEST(IndexFixtures, TheShotsCoverTheTakeAndTheSoundsEndOnLaughter) {
  const auto shots = IndexFixtures::shots();
  // Stops the test here on a wrong count, because front() and back() on an empty list are
  // undefined.
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(shots.front().start, 0);
  EXPECT_EQ(shots.back().end, 46);
  // Every shot has to start on the second its predecessor ended. With the first start at 0 and the
  // last end at 46, that rules out both gaps and overlaps.
  for (size_t i = 1; i < shots.size(); ++i) EXPECT_EQ(shots[i].start, shots[i - 1].end) << i;
  const auto sounds = IndexFixtures::sounds();
  ASSERT_EQ(sounds.size(), 7u);
  EXPECT_EQ(
      std::count_if(sounds.begin(), sounds.end(), [](const IndexSound& s) { return s.kind == SoundKind::speech; }), 6);
  EXPECT_EQ(sounds.back().kind, SoundKind::laughter);
}

TEST(IndexFixtures, TheSearchFilmSwapsTheLastFillersForNamedTakes) {
  const auto before = DailiesFixtures::film();
  std::vector<MediaAsset> fillers;
  // Collected in asset order from the plain dailies film, so the last three can be paired by
  // position with the takes that replace them.
  for (const auto& a : before->project()->assets)
    if (a.id.starts_with("take-filler-")) fillers.push_back(a);
  // The sizes are unsigned: with fewer than three fillers, size() - 3 would wrap round to a huge
  // index further down.
  ASSERT_GE(fillers.size(), 3u);

  const auto film = IndexFixtures::searchFilm();
  const auto& assets = film->project()->assets;
  EXPECT_EQ(assets.size(), before->project()->assets.size());
  struct Row {
    const char* id;
    const char* scene;
  } rows[] = {{"take-4c-t1", "scene-4"}, {"take-4b-t3", "scene-4"}, {"take-5a-t1", "scene-5"}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(rows[i].id);
    // Counts from the end: with 20 assets, i = 0, 1, 2 would read 17, 18 and 19, so the named
    // takes must be last and in this order.
    const MediaAsset& added = assets[assets.size() - 3 + i];
    EXPECT_EQ(added.id, rows[i].id);
    EXPECT_DOUBLE_EQ(added.duration.seconds(), fillers[fillers.size() - 3 + i].duration.seconds());
    const TakeInfo take = film->dailies().take(rows[i].id);
    EXPECT_EQ(take.sceneID, std::optional<std::string>(rows[i].scene));
    EXPECT_EQ(take.caption, "Coverage.");
    // The replaced filler must lose its take entry too, or the dailies would keep a take whose
    // asset is gone.
    EXPECT_FALSE(film->dailies().takes.count(fillers[fillers.size() - 3 + i].id));
  }
  EXPECT_TRUE(film->dailies().take("take-4c-t2").circled);
  EXPECT_FALSE(film->dailies().take("take-4c-t2").suggestion);
  EXPECT_FALSE(film->dailies().take("take-4a-t1").circled);

  const auto& index = film->index();
  EXPECT_TRUE(index.searching());
  EXPECT_EQ(index.searchedQuery(), "Mara laughing");
  EXPECT_EQ(index.stillLooking(), 126);
  // Guards the reads of hits 0 and 8 below.
  ASSERT_EQ(index.results().size(), 9u);
  for (const auto& hit : index.results()) EXPECT_EQ(hit.score, 0.8) << hit.shotID;
  EXPECT_EQ(index.results()[0].shotID, "shot-take-2a-t3-36");
  EXPECT_EQ(index.results()[8].shotID, "shot-take-5a-t1-30");
}
