/*
 * Writes takes, shots, sounds, screen text, search rows and watched stretches through IndexStore,
 * then reads them back through it and with the sqlite3 shell. The tests hold each write to three
 * things that must agree: its rows, its event in the film's history and the search generation, a
 * counter that only some writes raise. A write that fails must leave none of the three behind. The
 * shell also plants odd rows, adds a trigger or drops a table, to reach states that the store's
 * own calls don't produce here. Order matters within a test, because replacing a take's shots
 * clears the screen text and search rows written before.
 */
#include "core/store/IndexStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/store/StoreTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace korvessan::testing {
namespace {

class IndexStoreTest : public FilmFixture {
protected:
  // Reads in order of id, which is the order of writing, so tests can compare the whole list or
  // pick an event by its place.
  std::vector<std::string> summaries() {
    return store->database().read([](Database& db) {
      std::vector<std::string> out;
      for (const Row& row : db.fetchAll("SELECT summary FROM events WHERE kind = 'index.updated' ORDER BY id"))
        out.push_back(row.text("summary"));
      return out;
    });
  }
  // Every shot made here belongs to "take"; a test with a second take builds its shots by hand.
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
  // The same take again replaces its row, so there is one record but two events. The summary given
  // here stands in for the default "Looked at a take".
  index.saveTakeIndex(record, std::string("Finding shots in T"));
  const std::optional<TakeIndex> stored = index.takeIndex("take");
  ASSERT_TRUE(stored);
  EXPECT_GE(stored->updatedAt, before);
  EXPECT_EQ(index.indexTakes().size(), 1u);
  EXPECT_EQ(summaries(), (std::vector<std::string>{"Looked at a take", "Finding shots in T"}));
  EXPECT_EQ(index.searchGeneration(), 0);
  // The stored payload is plain sorted JSON that the sqlite3 shell reads.
  const std::string payload = sqliteShell(databasePath(), "SELECT payload FROM index_takes");
  // rfind with position 0 matches only at the very start, so this asks whether the payload begins
  // with these keys, in sorted order.
  EXPECT_EQ(payload.rfind("{\"assetID\":\"take\",\"described\":0,", 0), 0u) << payload;
  // A record that no longer decodes fails the whole read.
  sqliteShell(databasePath(), "INSERT INTO index_takes VALUES ('bad', '{\"assetID\":\"bad\"}')");
  // The good record of "take" is still in the table, but one bad row is not skipped over: the
  // caller gets an error and no partial list.
  EXPECT_THROW(index.indexTakes(), KorvessanError);
}

TEST_F(IndexStoreTest, ReplacingShotsClearsScreenTextAndSearchRowsButKeepsSounds) {
  IndexStore index = store->index();
  // The later sound comes first here, and so does the later shot below, so the reads have to do
  // the sorting.
  index.replaceSounds("take",
                      {{"take", 2, 3, SoundKind::music, "music", 0.9}, {"take", 0, 1, SoundKind::speech, "speech", 1}});
  // Only s1 comes with a feature print, which is why featurePrints has a single entry for two
  // shots.
  index.replaceShots("take", {shot("s2", 2, 4, 8), shot("s1", 1, 0, 4)}, {{"s1", {1.5f, -2.f}}});
  index.replaceScreenText("take", {{"take", "s1", 0, 4, {"EXIT"}}});
  // Both rows go into the text search, but only s1 has a vector and so a row in index_vectors.
  index.replaceSearchRows("take", {{"s1", "take", IndexSearchRow::Kind::screen, "EXIT", 0, std::vector<float>{1.f}},
                                   {"s2", "take", IndexSearchRow::Kind::words, "hello there", 4, std::nullopt}});
  // One for the shots and one for the search rows; sounds and screen text add nothing.
  EXPECT_EQ(index.searchGeneration(), 2);
  const std::vector<Shot> shots = index.shots("take");
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].id, "s1");
  const auto prints = index.featurePrints();
  ASSERT_EQ(prints.size(), 1u);
  EXPECT_EQ(prints.at("s1"), (std::vector<float>{1.5f, -2.f}));
  // Prints are stored as 32-bit floats, low byte first: 1.5 is 3FC00000 and becomes 0000C03F, and
  // -2 is C0000000 and becomes 000000C0.
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT hex(print) FROM index_shots WHERE id = 's1'"), "0000C03F000000C0\n");
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT shot_id FROM index_fts WHERE index_fts MATCH 'there'"), "s2\n");
  EXPECT_EQ(count("index_vectors"), 1);
  ASSERT_EQ(index.sounds("take").size(), 2u);
  EXPECT_EQ(index.sounds("take")[0].kind, SoundKind::speech);
  EXPECT_EQ(index.screenText("take").size(), 1u);

  // An empty list is still a replacement: it clears what hangs on the old shots, raises the
  // generation from 2 to 3 and announces "Found 0 shots".
  index.replaceShots("take", {}, {});
  EXPECT_EQ(index.searchGeneration(), 3);
  EXPECT_TRUE(index.shots().empty());
  EXPECT_TRUE(index.screenText("take").empty());
  EXPECT_EQ(count("index_fts"), 0);
  EXPECT_EQ(count("index_vectors"), 0);
  EXPECT_EQ(index.sounds().size(), 2u);
  // No shot has this id any more. The update doesn't throw, and its event is written all the same.
  index.updateShot(shot("nobody", 1, 0, 1));
  EXPECT_EQ(summaries(), (std::vector<std::string>{"Listened to a take", "Found 2 shots", "Read the text on screen",
                                                   "Made a take searchable", "Found 0 shots", "Described a shot"}));
  // Index writes don't make revisions of the film, so all their events carry the revision it
  // already had, 0.
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT DISTINCT revision FROM events WHERE kind = 'index.updated'"), "0\n");
}

TEST_F(IndexStoreTest, AFailedWriteLeavesNothingBehind) {
  IndexStore index = store->index();
  // Two shots of one id break the primary key half way through.
  EXPECT_THROW(index.replaceShots("take", {shot("s", 1, 0, 1), shot("s", 2, 1, 2)}, {}), KorvessanError);
  // The first of the two shots was fine by itself. It is gone too, because rows, generation and
  // event stand or fall together.
  EXPECT_EQ(count("index_shots"), 0);
  EXPECT_EQ(index.searchGeneration(), 0);
  EXPECT_TRUE(summaries().empty());
}

TEST_F(IndexStoreTest, OnlyReplacingShotsOrSearchRowsAndClearingRaiseTheGeneration) {
  IndexStore index = store->index();
  const IndexSearchRow row{"s1", "take", IndexSearchRow::Kind::words, "hello", 0, std::nullopt};
  const struct {
    const char* write;
    std::function<void()> run;
    // How far the generation should go up with this one write, measured from the write before it.
    int64_t rise;
  } writes[] = {
      {"saveTakeIndex", [&] { index.saveTakeIndex(TakeIndex("take", IndexState::done, "f", 0)); }, 0},
      {"replaceShots", [&] { index.replaceShots("take", {shot("s1", 1, 0, 4)}, {}); }, 1},
      {"updateShot", [&] { index.updateShot(shot("s1", 1, 0, 5)); }, 0},
      {"replaceSounds", [&] { index.replaceSounds("take", {}); }, 0},
      {"replaceScreenText", [&] { index.replaceScreenText("take", {}); }, 0},
      {"replaceSearchRows", [&] { index.replaceSearchRows("take", {row}); }, 1},
      {"recordWatched", [&] { index.recordWatched(3, 1, 2); }, 0},
      {"clearIndex", [&] { index.clearIndex("take"); }, 1},
      {"replaceShots again", [&] { index.replaceShots("take", {}, {}); }, 1},
  };
  int64_t generation = index.searchGeneration();
  EXPECT_EQ(generation, 0);
  size_t events = 0;
  // The writes run in the order of the table on one index, and each is checked against the state
  // the last one left.
  for (const auto& w : writes) {
    SCOPED_TRACE(w.write);
    w.run();
    EXPECT_EQ(index.searchGeneration(), generation + w.rise);
    generation = index.searchGeneration();
    // Every write but a watched stretch announces itself.
    events += std::string(w.write) == "recordWatched" ? 0 : 1;
    EXPECT_EQ(summaries().size(), events);
  }
  // The four rises in the table add up to this: shots, search rows, clearing, and shots again.
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT value FROM index_meta WHERE key = 'generation'"), "4\n");
  // Clearing is the eighth write but the seventh event, since recordWatched adds none; counted
  // from 0 that is place 6.
  EXPECT_EQ(summaries()[6], "Cleared a take's index");
}

TEST_F(IndexStoreTest, ClearingATakeRemovesItsSixTablesButNotOtherTakesOrWatchedStretches) {
  IndexStore index = store->index();
  for (const std::string take : {"take", "other"}) {
    index.saveTakeIndex(TakeIndex(take, IndexState::done, "f", 0));
    // shot() finds a shot by id alone, so the two takes need shots with different ids.
    index.replaceShots(take, {Shot{take + "-s", take, 1, 0, 1, {}, std::nullopt, std::nullopt}}, {});
    index.replaceSounds(take, {{take, 0, 1, SoundKind::music, "music", 1}});
    index.replaceScreenText(take, {{take, take + "-s", 0, 1, {"EXIT"}}});
    index.replaceSearchRows(
        take, {{take + "-s", take, IndexSearchRow::Kind::picture, "a boat", 0, std::vector<float>{1, 0}}});
  }
  index.recordWatched(2, 0, 10);
  index.clearIndex("take");
  for (const char* table :
       {"index_takes", "index_shots", "index_sounds", "index_screen", "index_vectors", "index_fts"}) {
    SCOPED_TRACE(table);
    // group_concat joins the takes of all rows left in the table. A plain "other" therefore means
    // exactly one row, and none of the cleared take's.
    EXPECT_EQ(sqliteShell(databasePath(), std::string("SELECT group_concat(asset_id) FROM ") + table), "other\n");
  }
  // A watched stretch is recorded with a revision and not a take, so clearing one take has no
  // claim on it.
  EXPECT_EQ(index.watchedRanges(0).size(), 1u);
  EXPECT_EQ(failure([&] { index.shot("take-s"); }).message(), "Shot take-s not found.");
  EXPECT_EQ(failure([&] { index.shot("take-s"); }).code(), "shot_not_found");
  EXPECT_EQ(index.shot("other-s").assetID, "other");
}

TEST_F(IndexStoreTest, AWriteThatFailsAtItsEventLeavesNoRowBumpOrEvent) {
  IndexStore index = store->index();
  // Saved before the trigger exists, this is the state every failed write must come back to: one
  // text row, no vector, generation 1 and one event.
  index.replaceSearchRows("take", {{"s1", "take", IndexSearchRow::Kind::words, "first", 0, std::nullopt}});
  // From here on any index event is refused, which makes a write fail at that step and forces it
  // to take back its other changes.
  sqliteShell(databasePath(),
              "CREATE TRIGGER refuse BEFORE INSERT ON events WHEN NEW.kind = 'index.updated' "
              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const auto writes = std::vector<std::function<void()>>{
      [&] {
        index.replaceSearchRows("take",
                                {{"s2", "take", IndexSearchRow::Kind::words, "second", 0, std::vector<float>{1}}});
      },
      [&] {
        index.replaceShots("take", {shot("s3", 1, 0, 1)}, {{"s3", {1.f}}});
      },
      [&] { index.clearIndex("take"); },
      [&] { index.saveTakeIndex(TakeIndex("take", IndexState::done, "f", 0)); },
  };
  for (size_t i = 0; i < writes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_THROW(writes[i](), KorvessanError);
    // Replacing, clearing and new shots would all remove this row, so finding it shows that
    // deletions are undone as well as insertions.
    EXPECT_EQ(sqliteShell(databasePath(), "SELECT group_concat(text) FROM index_fts"), "first\n");
    // Counts can't be negative, so a sum of 0 means that all three tables are empty.
    EXPECT_EQ(count("index_vectors") + count("index_shots") + count("index_takes"), 0);
    EXPECT_EQ(index.searchGeneration(), 1);
    EXPECT_EQ(summaries().size(), 1u);
  }
  // A watched stretch adds no event, so the trigger never stops it.
  index.recordWatched(7, 1, 2);
  EXPECT_EQ(index.watchedRanges(0).size(), 1u);
}

TEST_F(IndexStoreTest, WatchedStretchesSinceAMomentOldestFirstAtTheirRecordingTime) {
  IndexStore index = store->index();
  const double before = korvessan::store::now();
  index.recordWatched(4, 0, 5);
  index.recordWatched(5, 1.5, 2);
  // A stretch from long before the test, which the read from "before" must leave out.
  sqliteShell(databasePath(), "INSERT INTO index_watched (revision, start, end, created_at) VALUES (1, 0, 1, 100)");
  const std::vector<WatchedRange> ranges = index.watchedRanges(before);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].revision, 4);
  EXPECT_EQ(ranges[1].start, 1.5);
  EXPECT_GE(ranges[0].at, before);
  EXPECT_LE(ranges[0].at, ranges[1].at);
  EXPECT_EQ(index.watchedRanges(0).size(), 3u);
  // The planted row is from exactly 100 and is still counted: the moment asked for is included.
  EXPECT_EQ(index.watchedRanges(100).size(), 3u);
  EXPECT_TRUE(summaries().empty());
}

TEST_F(IndexStoreTest, SearchingAWordFindsItsStemsAndItsApostrophePieces) {
  IndexStore index = store->index();
  index.replaceSearchRows("take", {{"s1", "take", IndexSearchRow::Kind::words, "I don't know", 1.5, std::nullopt},
                                   {"s2", "take", IndexSearchRow::Kind::picture, "Two dogs running", 3, std::nullopt},
                                   {"s3", "take", IndexSearchRow::Kind::screen, "DOG PARK", 4, std::nullopt}});
  // A row no call here would write: a kind the index doesn't know and no start. Both are read
  // leniently below.
  sqliteShell(
      databasePath(),
      "INSERT INTO index_fts (text, shot_id, asset_id, kind, start) VALUES ('a dog', 's4', 'take', 'poster', NULL)");
  // Sorts the ids, so the cases check which shots match and not how they rank.
  auto found = [&](std::string_view word, std::optional<IndexSearchRow::Kind> kind = std::nullopt) {
    std::vector<std::string> ids;
    for (const auto& match : index.searchWord(word, kind)) ids.push_back(match.row.shotID);
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  using Ids = std::vector<std::string>;
  // The apostrophe splits "don't" into "don" and "t" in text and search alike, so "dont" finds
  // nothing. Words match by their stem: "dogs" finds "dog", and "run" finds "running". Quotes and
  // a question mark are dropped and never act as search syntax, and a word made only of such signs
  // finds nothing.
  const struct {
    const char* word;
    Ids ids;
  } cases[] = {{"don't", {"s1"}},
               {"dont", {}},
               {"DON'T", {"s1"}},
               {"dog", {"s2", "s3", "s4"}},
               {"dogs", {"s2", "s3", "s4"}},
               {"run", {"s2"}},
               {"\"dog\"", {"s2", "s3", "s4"}},
               {"'", {}},
               {"--", {}},
               {"know?", {"s1"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(found(c.word), c.ids);
  }
  // s4 has the unknown kind "poster", which is read as picture, so this filter lets it through.
  EXPECT_EQ(found("dog", IndexSearchRow::Kind::picture), (Ids{"s2", "s4"}));
  EXPECT_EQ(found("dog", IndexSearchRow::Kind::screen), (Ids{"s3"}));
  const auto matches = index.searchWord("don't");
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].row.kind, IndexSearchRow::Kind::words);
  EXPECT_EQ(matches[0].row.text, "I don't know");
  EXPECT_EQ(matches[0].row.start, 1.5);
  EXPECT_EQ(matches[0].row.assetID, "take");
  EXPECT_FALSE(matches[0].row.vector);
  // SQLite's full-text rank is negative for a match, and the lower it is, the better the match.
  EXPECT_LT(matches[0].rank, 0);
  for (const auto& match : index.searchWord("dog"))
    if (match.row.shotID == "s4") {
      // The planted row has a null start, which reads as 0.
      EXPECT_EQ(match.row.start, 0);
    }

  // A word with nothing left to search runs no statement: the table can even be gone.
  sqliteShell(databasePath(), "DROP TABLE index_fts");
  // With the table gone, any statement on it would fail. This call still answers empty, while the
  // next, with a real word, throws.
  EXPECT_TRUE(index.searchWord("?!").empty());
  EXPECT_THROW(index.searchWord("dog"), KorvessanError);
}

TEST_F(IndexStoreTest, AKindFilterComesAfterTheFiveThousandRowCap) {
  IndexStore index = store->index();
  std::vector<IndexSearchRow> rows;
  for (int i = 0; i < 5000; ++i)
    rows.push_back({"w" + std::to_string(i), "take", IndexSearchRow::Kind::words, "harbour", 0, std::nullopt});
  index.replaceSearchRows("take", rows);
  // Saved under another take, because a second replacement for "take" would wipe the 5000 rows
  // just written.
  index.replaceSearchRows("late", {{"p", "late", IndexSearchRow::Kind::picture, "harbour", 0, std::nullopt}});
  // 5001 rows match, and the cap leaves one out.
  EXPECT_EQ(index.searchWord("harbour").size(), 5000u);
  // The row left out is the picture. The filter only sees the 5000 rows that passed the cap, all
  // of them words, so a match that exists is not found.
  EXPECT_TRUE(index.searchWord("harbour", IndexSearchRow::Kind::picture).empty());
}

TEST_F(IndexStoreTest, SearchVectorsReadEveryRowWithAVectorAndAnyOtherKindAsPicture) {
  IndexStore index = store->index();
  // The take given to the call wins over the one in the row: "ignored" reads back as "take" below.
  index.replaceSearchRows("take", {{"s1", "ignored", IndexSearchRow::Kind::screen, "EXIT", 2, std::vector<float>{1, 2}},
                                   {"s2", "take", IndexSearchRow::Kind::words, "no vector", 0, std::nullopt}});
  sqliteShell(databasePath(),
              "INSERT INTO index_vectors (shot_id, asset_id, kind, text, start, vector) "
              "VALUES ('s3', 'take', 'poster', 'x', 1, x'0000803F000000')");
  // The planted vector is seven bytes long: 0000803F is 1.0, and the three bytes after it are too
  // few for another float and are dropped.
  const std::vector<IndexSearchRow> rows = index.searchVectors();
  // s2 has no vector and is missing here, though its text can still be searched.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (IndexSearchRow{"s1", "take", IndexSearchRow::Kind::screen, "EXIT", 2, std::vector<float>{1, 2}}));
  EXPECT_EQ(rows[1].kind, IndexSearchRow::Kind::picture);
  EXPECT_EQ(rows[1].vector, std::vector<float>{1});
}

TEST_F(IndexStoreTest, LookingSpendSumsEveryTakeAndFailsOnARecordThatDoesNotRead) {
  IndexStore index = store->index();
  EXPECT_EQ(index.lookingSpend(), 0);
  // c keeps its default spend, which must add nothing to the sum.
  TakeIndex a("a", IndexState::done, "f", 0), b("b", IndexState::done, "f", 0), c("c", IndexState::waiting, "f", 0);
  a.spend = 0.002;
  b.spend = 0.003;
  for (const TakeIndex& record : {a, b, c}) index.saveTakeIndex(record);
  EXPECT_DOUBLE_EQ(index.lookingSpend(), 0.005);
  sqliteShell(databasePath(), "INSERT INTO index_takes VALUES ('d', '{\"assetID\":\"d\",\"spend\":1}')");
  // The planted record has a readable spend of 1 but lacks other fields. The sum fails on it and
  // neither counts nor skips it.
  EXPECT_THROW(index.lookingSpend(), KorvessanError);
  // Joining an empty part adds a closing separator, and paths with and without one don't compare
  // equal, so the folder must end in it.
  EXPECT_EQ(index.indexFolder(), std::filesystem::path(folder()) / "Index" / "");
}

TEST(IndexVectors, BlobsReadWholeFloatsOnly) {
  // Four bytes make one float: ten bytes hold two with two left over, and three bytes hold none.
  EXPECT_EQ(IndexStore::vector(std::string(10, '\0')).size(), 2u);
  EXPECT_TRUE(IndexStore::vector(std::string(3, '\0')).empty());
  EXPECT_EQ(IndexStore::vector(IndexStore::blob({0.25f, 7.f})), (std::vector<float>{0.25f, 7.f}));
}

}  // namespace
}  // namespace korvessan::testing
