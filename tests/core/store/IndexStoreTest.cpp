#include "core/store/IndexStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/StoreTestSupport.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

class IndexStoreTest : public FilmFixture {
protected:
  std::vector<std::string> summaries() {
    return store->database().read([](Database& db) {
      std::vector<std::string> out;
      for (const Row& row : db.fetchAll("SELECT summary FROM events WHERE kind = 'index.updated' ORDER BY id"))
        out.push_back(row.text("summary"));
      return out;
    });
  }
  Shot shot(const std::string& id, int64_t number, double start, double end) {
    return Shot{id, "take", number, start, end, {}, std::nullopt, std::nullopt};
  }
};

TEST_F(IndexStoreTest, TakeRecordsSaveWithTheirTimeAndEvent) {
  IndexStore index = store->index();
  EXPECT_FALSE(index.takeIndex("take"));
  EXPECT_TRUE(index.indexTakes().empty());
  TakeIndex record("take", IndexState::looking, "f", 5);
  const double before = korvessan::store::now();
  index.saveTakeIndex(record);
  index.saveTakeIndex(record, std::string("Finding shots in T"));
  const std::optional<TakeIndex> stored = index.takeIndex("take");
  ASSERT_TRUE(stored);
  EXPECT_GE(stored->updatedAt, before);
  EXPECT_EQ(index.indexTakes().size(), 1u);
  EXPECT_EQ(summaries(), (std::vector<std::string>{"Looked at a take", "Finding shots in T"}));
  EXPECT_EQ(index.searchGeneration(), 0);
  // The stored payload is plain sorted JSON that the sqlite3 shell reads.
  const std::string payload = sqliteShell(databasePath(), "SELECT payload FROM index_takes");
  EXPECT_EQ(payload.rfind("{\"assetID\":\"take\",\"described\":0,", 0), 0u) << payload;
  // A record that no longer decodes fails the whole read.
  sqliteShell(databasePath(), "INSERT INTO index_takes VALUES ('bad', '{\"assetID\":\"bad\"}')");
  EXPECT_THROW(index.indexTakes(), KorvessanError);
}

TEST_F(IndexStoreTest, ReplacingShotsClearsScreenTextAndSearchRowsButKeepsSounds) {
  IndexStore index = store->index();
  index.replaceSounds("take",
                      {{"take", 2, 3, SoundKind::music, "music", 0.9}, {"take", 0, 1, SoundKind::speech, "speech", 1}});
  index.replaceShots("take", {shot("s2", 2, 4, 8), shot("s1", 1, 0, 4)}, {{"s1", {1.5f, -2.f}}});
  index.replaceScreenText("take", {{"take", "s1", 0, 4, {"EXIT"}}});
  index.replaceSearchRows("take", {{"s1", "take", IndexSearchRow::Kind::screen, "EXIT", 0, std::vector<float>{1.f}},
                                   {"s2", "take", IndexSearchRow::Kind::words, "hello there", 4, std::nullopt}});
  EXPECT_EQ(index.searchGeneration(), 2);
  const std::vector<Shot> shots = index.shots("take");
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].id, "s1");
  const auto prints = index.featurePrints();
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints.at("s1"), (std::vector<float>{1.5f, -2.f}));
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT hex(print) FROM index_shots WHERE id = 's1'"), "0000C03F000000C0\n");
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT shot_id FROM index_fts WHERE index_fts MATCH 'there'"), "s2\n");
  EXPECT_EQ(count("index_vectors"), 1);
  ASSERT_EQ(index.sounds("take").size(), 2u);
  EXPECT_EQ(index.sounds("take")[0].kind, SoundKind::speech);
  EXPECT_EQ(index.screenText("take").size(), 1u);

  index.replaceShots("take", {}, {});
  EXPECT_EQ(index.searchGeneration(), 3);
  EXPECT_TRUE(index.shots().empty());
  EXPECT_TRUE(index.screenText("take").empty());
  EXPECT_EQ(count("index_fts"), 0);
  EXPECT_EQ(count("index_vectors"), 0);
  EXPECT_EQ(index.sounds().size(), 2u);
  index.updateShot(shot("nobody", 1, 0, 1));
  EXPECT_EQ(summaries(), (std::vector<std::string>{"Listened to a take", "Found 2 shots", "Read the text on screen",
                                                   "Made a take searchable", "Found 0 shots", "Described a shot"}));
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT DISTINCT revision FROM events WHERE kind = 'index.updated'"), "0\n");
}

TEST_F(IndexStoreTest, AFailedWriteLeavesNothingBehind) {
  IndexStore index = store->index();
  // Two shots of one id break the primary key half way through.
  EXPECT_THROW(index.replaceShots("take", {shot("s", 1, 0, 1), shot("s", 2, 1, 2)}, {}), KorvessanError);
  EXPECT_EQ(count("index_shots"), 0);
  EXPECT_EQ(index.searchGeneration(), 0);
  EXPECT_TRUE(summaries().empty());
}

TEST(IndexVectors, BlobsReadWholeFloatsOnly) {
  EXPECT_EQ(IndexStore::vector(std::string(10, '\0')).size(), 2u);
  EXPECT_TRUE(IndexStore::vector(std::string(3, '\0')).empty());
  EXPECT_EQ(IndexStore::vector(IndexStore::blob({0.25f, 7.f})), (std::vector<float>{0.25f, 7.f}));
}

}  // namespace
}  // namespace korvessan::testing
