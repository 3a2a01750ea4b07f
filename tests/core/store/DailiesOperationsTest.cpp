/*
 * Runs the operations on takes, scenes and sync groups, and compares what the store returns with
 * what a separate sqlite3 process reads from the database file. All dailies are one encoded value
 * under the key `dailies`, so the steps of a test build on each other and their order matters.
 * `expectOneEvent` wraps the calls that must succeed and `expectNothing` those that must be
 * refused. Where a test needs a state the operations don't give directly, it decodes that value,
 * changes it and writes it back.
 */
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/StoreTestSupport.hpp"

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Every dailies operation: the stored payload as the sqlite3 shell shows it,
// and exactly one new event of its kind, or nothing at all when it fails.
class DailiesOperationsTest : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    MediaAsset take;
    take.id = "asset-1";
    take.name = "A001.mov";
    take.path = "/v/A001.mov";
    take.duration = MediaTime::fromSeconds(60);
    // Brings the film to revision 1, the number `expectOneEvent` looks for in each event; dailies
    // operations don't move it.
    store->update(0, "k", "r", "Import", [&](Project& p) { p.assets = {take}; });
  }
  // The shell is another process, so it sees only what has been committed.
  std::string shell(const std::string& sql) { return sqliteShell(databasePath(), sql); }
  std::string storedPayload() { return shell("SELECT payload FROM directing WHERE key = 'dailies'"); }
  int64_t eventCount() { return count("events"); }
  // The shell separates columns with "|" and ends the row with a newline, which is why the
  // expected text has both.
  std::string lastEvent() { return shell("SELECT kind, revision, summary FROM events ORDER BY id DESC LIMIT 1"); }

  // Runs one operation and checks the shell sees its payload and one event.
  template <class F>
  void expectOneEvent(const std::string& summary, F&& operation) {
    SCOPED_TRACE(summary);
    const int64_t before = eventCount();
    operation();
    EXPECT_EQ(eventCount(), before + 1);
    EXPECT_EQ(lastEvent(), "dailies.updated|1|" + summary + "\n");
    // Decoding the row as the shell printed it and comparing whole values catches a field that is
    // returned but not stored.
    EXPECT_EQ(decodeText<Dailies>(storedPayload()), store->dailies().dailies());
  }
  // Hands back the error so that the caller can check its code and message. The payload comparison
  // also works before anything is stored, as both texts are then empty.
  template <class F>
  KorvessanError expectNothing(F&& operation) {
    const int64_t before = eventCount();
    const std::string payload = storedPayload();
    KorvessanError e = failure(operation);
    EXPECT_EQ(eventCount(), before);
    EXPECT_EQ(storedPayload(), payload);
    EXPECT_FALSE(e.index.has_value());
    return e;
  }
};

TEST_F(DailiesOperationsTest, TakeMarks) {
  expectOneEvent("Circled a take", [&] { store->dailies().setCircle("asset-1", true); });
  TakeInfo t = store->dailies().dailies().takes.at("asset-1");
  EXPECT_TRUE(t.circled);
  EXPECT_TRUE(t.circledAt.has_value());
  EXPECT_EQ(t.unlogged, true);  // nobody logged it
  // The mark has to be in the stored text itself, not just filled in when the value is read.
  EXPECT_NE(storedPayload().find(R"("unlogged":true)"), std::string::npos);

  expectOneEvent("Marked a take not usable", [&] { store->dailies().setUnusable("asset-1", true); });
  t = store->dailies().dailies().takes.at("asset-1");
  // Marking a take not usable takes its circle off but leaves the time. Marking it usable again
  // doesn't bring the circle back; only uncircling clears the time.
  EXPECT_FALSE(t.circled);
  EXPECT_TRUE(t.circledAt.has_value());  // kept
  expectOneEvent("Marked a take usable", [&] { store->dailies().setUnusable("asset-1", false); });
  EXPECT_FALSE(store->dailies().dailies().takes.at("asset-1").circled);
  store->dailies().setCircle("asset-1", true);
  expectOneEvent("Uncircled a take", [&] { store->dailies().setCircle("asset-1", false); });
  EXPECT_FALSE(store->dailies().dailies().takes.at("asset-1").circledAt.has_value());

  KorvessanError e = expectNothing([&] { store->dailies().setCircle("asset-9", true); });
  EXPECT_EQ(e.code(), "asset_not_found");
  EXPECT_EQ(e.message(), "Asset asset-9 not found.");
}

TEST_F(DailiesOperationsTest, MovingTakesAndSetups) {
  DailiesScene s = store->dailies().addScene("Kitchen");
  EXPECT_EQ(s.number, 1);
  EXPECT_EQ(s.id.rfind("scene-", 0), 0u);
  EXPECT_EQ(expectNothing([&] { store->dailies().setTakeScene("asset-1", "scene-none"); }).message(),
            "Scene not found.");

  expectOneEvent("Moved a take to another setup", [&] { store->dailies().setTakeSetup("asset-1", "3B"); });
  EXPECT_TRUE(store->dailies().dailies().scenes[0].setups.empty());  // no scene yet: no setup made

  // Plants a guessed scene, to show that the director's own move clears the guess.
  store->database().write([&](Database& db) {
    Dailies d = *DirectingValues::value<Dailies>(db, "dailies");
    d.takes["asset-1"].guessSceneID = s.id;
    DirectingValues::setValue(db, "dailies", d);
  });
  expectOneEvent("Moved a take", [&] { store->dailies().setTakeScene("asset-1", s.id); });
  EXPECT_EQ(store->dailies().dailies().takes.at("asset-1").guessSceneID, std::nullopt);
  store->dailies().setTakeSetup("asset-1", "3B");
  // Repeated on purpose: the scene must list setup "3B" once, not twice.
  store->dailies().setTakeSetup("asset-1", "3B");
  EXPECT_EQ(store->dailies().dailies().scenes[0].setups, (std::vector<DailiesSetup>{{"3B", ""}}));

  expectOneEvent("Moved a take", [&] { store->dailies().setTakeScene("asset-1", std::nullopt); });
  TakeInfo t = store->dailies().dailies().takes.at("asset-1");
  EXPECT_EQ(t.sceneID, std::nullopt);
  // Leaving the scene doesn't cost the take its setup code.
  EXPECT_EQ(t.setupCode, "3B");
}

TEST_F(DailiesOperationsTest, LoggingATakeTheEditorSkipped) {
  // The film has no "asset-2"; the call makes a take record for the id all the same.
  expectOneEvent("Put a take the editor didn\u2019t log in Unsorted",
                 [&] { store->dailies().logUnplaced("asset-2", "A wide"); });
  TakeInfo t = store->dailies().dailies().takes.at("asset-2");
  EXPECT_EQ(t.caption, "A wide");
  EXPECT_EQ(t.flags, std::vector<std::string>{"Not logged by the editor"});
  EXPECT_EQ(t.sceneID, std::nullopt);
  EXPECT_TRUE(t.isLogged());
  // Logged now: a second call changes nothing but still records.
  const std::string payload = storedPayload();
  expectOneEvent("Put a take the editor didn\u2019t log in Unsorted",
                 [&] { store->dailies().logUnplaced("asset-2", "Other"); });
  EXPECT_EQ(storedPayload(), payload);
  // A record the director made first keeps its caption.
  store->dailies().setUnusable("asset-3", true);
  // Gives the record a caption, so the next call has something it could overwrite.
  store->database().write([&](Database& db) {
    Dailies d = *DirectingValues::value<Dailies>(db, "dailies");
    d.takes["asset-3"].caption = "Mine";
    DirectingValues::setValue(db, "dailies", d);
  });
  store->dailies().logUnplaced("asset-3", "Theirs");
  t = store->dailies().dailies().takes.at("asset-3");
  EXPECT_EQ(t.caption, "Mine");
  EXPECT_TRUE(t.unusable);
  // The take counts as logged from here on, while its caption and unusable mark stay as they were.
  EXPECT_FALSE(t.unlogged.has_value());
}

TEST_F(DailiesOperationsTest, ScenesDeleteAndRestore) {
  store->dailies().addScene("One");
  DailiesScene two = store->dailies().addScene("Two");
  store->database().write([&](Database& db) {
    Dailies d = *DirectingValues::value<Dailies>(db, "dailies");
    // Opens a gap in the numbers, 1 and 7. The next scene must get 8, one past the highest, where
    // counting scenes would give 3.
    d.scenes[1].number = 7;
    // Take "a" is placed in the scene and "b" is only guessed to be there, which deleting and
    // restoring treat differently.
    d.takes["a"] = TakeInfo("a");
    d.takes["a"].sceneID = two.id;
    d.takes["b"] = TakeInfo("b");
    d.takes["b"].guessSceneID = two.id;
    DirectingValues::setValue(db, "dailies", d);
  });
  DailiesScene three;
  expectOneEvent("Added a scene", [&] { three = store->dailies().addScene(""); });
  EXPECT_EQ(three.number, 8);
  expectOneEvent("Renamed a scene", [&] { store->dailies().renameScene(three.id, " Eight "); });
  // The title is stored with its spaces, untrimmed.
  EXPECT_EQ(store->dailies().dailies().scenes.back().title, " Eight ");
  EXPECT_EQ(expectNothing([&] { store->dailies().renameScene("scene-x", "x"); }).code(), "scene_not_found");

  DailiesStore::DeletedScene deleted;
  expectOneEvent("Deleted a scene", [&] { deleted = store->dailies().deleteScene(two.id); });
  EXPECT_EQ(deleted.scene.id, two.id);
  // Deleting clears the placement and the guess alike but reports only the placed take. Restoring
  // from that report therefore brings "a" back, while the guess for "b" is lost.
  EXPECT_EQ(deleted.takes, std::vector<std::string>{"a"});
  Dailies d = store->dailies().dailies();
  EXPECT_EQ(d.scenes.size(), 2u);
  EXPECT_EQ(d.takes.at("a").sceneID, std::nullopt);
  EXPECT_EQ(d.takes.at("b").guessSceneID, std::nullopt);

  // "missing" has no record; restoring passes over it and makes none.
  expectOneEvent("Restored a scene", [&] { store->dailies().restoreScene(deleted.scene, {"a", "missing"}); });
  d = store->dailies().dailies();
  ASSERT_EQ(d.scenes.size(), 3u);
  EXPECT_EQ(d.scenes[1].id, two.id);  // back in number order
  EXPECT_EQ(d.takes.at("a").sceneID, two.id);
  EXPECT_EQ(d.takes.at("b").guessSceneID, std::nullopt);
  EXPECT_EQ(d.takes.count("missing"), 0u);

  // The lock is set through the directing store and the refusal comes from the dailies store,
  // because both work on the same stored scene.
  store->directing().lockScene(two.id, true);
  KorvessanError e = expectNothing([&] { store->dailies().deleteScene(two.id); });
  EXPECT_EQ(e.code(), "scene_locked");
  EXPECT_EQ(e.message(), "7 Two is locked. Unlock it before deleting it.");
}

TEST_F(DailiesOperationsTest, Resound) {
  // Offsets are relative to the sound take. Choosing "c", at -0.5, moves each take by +0.5: "a"
  // goes from 0 to 0.5, "b" from 1.25 to 1.75 and "c" to 0. The chosen take moves to the front,
  // the others keep their order, and the third number of each is unchanged.
  SyncGroup g{"sync-1", "a", {{"a", 0, 1}, {"b", 1.25, 0.8}, {"c", -0.5, 0.7}}, "sound", 5};
  SyncGroup r = DailiesStore::resound(g, "c");
  EXPECT_EQ(r.soundAssetID, "c");
  EXPECT_EQ(r.takes, (std::vector<SyncedTake>{{"c", 0, 0.7}, {"a", 0.5, 1}, {"b", 1.75, 0.8}}));
  EXPECT_EQ(r.id, "sync-1");
  EXPECT_EQ(r.createdAt, 5);
  // A take outside the group leaves the group as it is.
  EXPECT_EQ(DailiesStore::resound(g, "zz"), g);

  // Offsets are rounded to thousandths, with halves away from zero: 0.0004 gives 0, 0.0006 gives
  // 0.001, and 0.0015 and -0.0015 give 0.002 and -0.002.
  SyncGroup fine{
      "s", "a", {{"a", 0, 1}, {"b", 0.0004, 1}, {"c", 0.0006, 1}, {"d", -0.0015, 1}, {"e", 0.0015, 1}}, "sound", 0};
  std::vector<double> offsets;
  for (const SyncedTake& t : DailiesStore::resound(fine, "a").takes) offsets.push_back(t.offset);
  EXPECT_EQ(offsets, (std::vector<double>{0, 0, 0.001, -0.002, 0.002}));
}

TEST_F(DailiesOperationsTest, SyncGroups) {
  std::vector<SyncGroup> found = {{"sync-1", "a", {{"a", 0, 1}, {"b", 2, 0.9}, {"c", 1, 0.95}}, "sound", 1}};
  // The checked ids come unsorted and with "a" twice; they are kept sorted and once each.
  expectOneEvent("Found takes in sync", [&] { store->dailies().saveSync(found, {"c", "a", "b", "a"}, true); });
  EXPECT_EQ(store->dailies().dailies().syncChecked, (std::vector<std::string>{"a", "b", "c"}));
  // The call names a take, and the group that holds it is the one changed.
  expectOneEvent("Chose which take's sound to use", [&] { store->dailies().setSyncSound("b"); });
  EXPECT_EQ(store->dailies().dailies().syncGroups->at(0).soundAssetID, "b");

  // A new pass over the same takes keeps the director's sound.
  std::vector<SyncGroup> again = found;
  again.push_back({"sync-2", "x", {{"x", 0, 1}, {"y", 3, 0.5}}, "sound", 2});
  // With false the pass adds to what was checked before, so "x" joins the three. The last save
  // below passes true and leaves only its own "q".
  expectOneEvent("Found 2 sets of takes in sync", [&] { store->dailies().saveSync(again, {"x"}, false); });
  Dailies d = store->dailies().dailies();
  // The pass reports "a" as the sound again, so the group has to be worked out anew around "b",
  // offsets included.
  EXPECT_EQ(d.syncGroups->at(0), DailiesStore::resound(found[0], "b"));
  EXPECT_EQ(d.syncChecked, (std::vector<std::string>{"a", "b", "c", "x"}));

  // Out of a group of three, the sound take leaves: the best match (a, 1) gives the sound.
  expectOneEvent("Took a take out of sync", [&] { store->dailies().unsync("b"); });
  d = store->dailies().dailies();
  EXPECT_EQ(d.syncGroups->at(0).soundAssetID, "a");
  // The removed take is paired with each one it leaves, and each pair is sorted.
  EXPECT_EQ(d.notInSync, (std::vector<std::vector<std::string>>{{"a", "b"}, {"b", "c"}}));
  expectOneEvent("Took a take out of sync", [&] { store->dailies().unsync("y"); });
  EXPECT_EQ(store->dailies().dailies().syncGroups->size(), 1u);  // a pair falls apart
  // A take in no group changes nothing, yet the call still records its event.
  expectOneEvent("Took a take out of sync", [&] { store->dailies().unsync("nobody"); });

  // "y" lost its group when the pair fell apart, so there is no sound to choose.
  KorvessanError e = expectNothing([&] { store->dailies().setSyncSound("y"); });
  EXPECT_EQ(e.code(), "not_in_sync");
  EXPECT_EQ(e.message(), "That take isn't in sync with another.");

  expectOneEvent("Compared the takes' sound", [&] { store->dailies().saveSync({}, {"q"}, true); });
  d = store->dailies().dailies();
  EXPECT_TRUE(d.syncGroups->empty());
  EXPECT_EQ(d.syncChecked, std::vector<std::string>{"q"});
  // Two pairs from "b" and one from "y": a fresh pass clears the groups but keeps what the
  // director took apart.
  EXPECT_EQ(d.notInSync->size(), 3u);
}

}  // namespace
