#include "app/models/CutProjects.hpp"
#include "app/models/FilmModel.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/MovedFootageStore.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// A film moved on to revision 40 before it is opened, so every earlier
// revision is a past one the model has to read from its store.
class CutProjectsTest : public DirectingFixture {
protected:
  std::unique_ptr<FilmModel> film;

  void SetUp() override {
    DirectingFixture::SetUp();
    while (store->revision() < 40) commitSomething();
    CutProjects::clear();
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
  }
  void TearDown() override {
    film.reset();
    CutProjects::clear();
    CutProjects::preview().clear();
  }
  std::optional<Project> at(int64_t revision) { return CutProjects::project(*film, revision); }
};

}  // namespace

TEST_F(CutProjectsTest, AReadRevisionIsServedFromMemoryAndOnlyToItsOwnModel) {
  const auto reads = CutProjects::reads();
  // The current revision is the model's own document, never read or kept.
  ASSERT_EQ(film->project()->editRevision, 40);
  ASSERT_TRUE(at(40));
  EXPECT_EQ(CutProjects::reads(), reads);
  EXPECT_EQ(CutProjects::cached(*film), 0u);

  const auto first = at(5);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->editRevision, 5);
  EXPECT_EQ(CutProjects::reads(), reads + 1);
  // Gone from the store, still served from memory.
  EXPECT_EQ(sqliteShell(databasePath(), "DELETE FROM revisions WHERE revision = 5; SELECT changes();"), "1\n");
  const auto again = at(5);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(CutProjects::reads(), reads + 1);

  // Another model of the film (or a new film in the same folder) reads for
  // itself, and the store no longer has it.
  FilmModel other{std::filesystem::path(folder())};
  EXPECT_FALSE(CutProjects::project(other, 5));
  // A revision the store can't read is kept by nobody and tried each time.
  EXPECT_FALSE(at(999));
  EXPECT_FALSE(at(999));
  EXPECT_EQ(CutProjects::reads(), reads + 4);
  EXPECT_EQ(CutProjects::cached(other), 0u);

  // A closed model's revisions go with it.
  film.reset();
  EXPECT_EQ(CutProjects::cachedCount(), 0u);
}

TEST_F(CutProjectsTest, AtMostThirtyTwoRevisionsStayTheLeastRecentlyAskedLeavesFirst) {
  for (int64_t r = 1; r <= 32; ++r) ASSERT_TRUE(at(r));
  EXPECT_EQ(CutProjects::cached(*film), 32u);
  ASSERT_TRUE(at(1));  // asked again: now the most recent
  const auto reads = CutProjects::reads();
  ASSERT_TRUE(at(33));
  EXPECT_EQ(CutProjects::cached(*film), 32u);
  EXPECT_EQ(CutProjects::reads(), reads + 1);
  ASSERT_TRUE(at(1));
  EXPECT_EQ(CutProjects::reads(), reads + 1);
  ASSERT_TRUE(at(2));  // the one that left
  EXPECT_EQ(CutProjects::reads(), reads + 2);
}

TEST_F(CutProjectsTest, RunningTimesOutlastTheRevisionsTheyWereReadFrom) {
  const std::string sequence = film->project()->sequences.at(0).id;
  // Forty lengths, more than the revisions kept: each is read once.
  const auto reads = CutProjects::reads();
  std::vector<std::optional<double>> first;
  for (int64_t r = 1; r <= 39; ++r) first.push_back(CutProjects::duration(*film, r, sequence));
  EXPECT_EQ(CutProjects::reads(), reads + 39);
  for (int64_t r = 1; r <= 39; ++r) EXPECT_EQ(CutProjects::duration(*film, r, sequence), first[size_t(r - 1)]);
  EXPECT_EQ(CutProjects::reads(), reads + 39);
  EXPECT_EQ(first.front(), 20.0);
  EXPECT_EQ(CutProjects::duration(*film, 5, "no-such-sequence"), std::nullopt);
  // Another model reads for itself.
  FilmModel other{std::filesystem::path(folder())};
  EXPECT_EQ(CutProjects::duration(other, 1, sequence), 20.0);
  EXPECT_EQ(CutProjects::reads(), reads + 41);
}

TEST_F(CutProjectsTest, MovedFootageForgetsTheFilmsRevisions) {
  ASSERT_TRUE(at(3));
  ASSERT_TRUE(at(4));
  // A refresh that changes nothing keeps them.
  film->refresh(true);
  EXPECT_EQ(CutProjects::cached(*film), 2u);

  AssetRelink moved;
  moved.assetID = "asset-1";
  moved.path = "/w/A001.mov";
  moved.duration = sec(60);
  store->movedFootage().relink({moved}, "relink-1");
  film->refresh(true);
  EXPECT_EQ(CutProjects::cached(*film), 0u);
  const auto reread = at(3);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->assets.at(0).path, "/w/A001.mov");
}

TEST(CutProjectsPreview, APreviewModelReadsItsTableThenItsOwnDocument) {
  FilmModel preview;
  Project current("Film");
  current.editRevision = 7;
  preview.state().setProject(current);
  Project earlier("Earlier");
  earlier.editRevision = 3;
  CutProjects::preview()[3] = earlier;
  EXPECT_EQ(CutProjects::project(preview, 3)->name, "Earlier");
  EXPECT_EQ(CutProjects::project(preview, 7)->name, "Film");
  EXPECT_FALSE(CutProjects::project(preview, 5));
  CutProjects::preview().clear();
  EXPECT_FALSE(CutProjects::project(preview, 3));
}
