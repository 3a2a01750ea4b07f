/*
 * Checks two ways of logging many takes at once: filing them by the folders they lie in, and
 * merging dailies sent by the editor into the stored ones. Both run on a film with four one-minute
 * assets and compare the returned dailies with the stored payload and the newest event. The merge
 * test first records the director's decisions through the dailies and directing stores, then sends
 * input that contradicts them, so the order of those calls matters.
 */
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/store/TakeFilingStore.hpp"

using namespace korvessan;
using namespace korvessan::testing;

namespace {

class TakeFilingTest : public FilmFixture {
protected:
  // The base class must run first because it creates the store. The import then makes revision 1,
  // which the events below carry.
  void SetUp() override {
    FilmFixture::SetUp();
    store->update(0, "k", "r", "Import", [&](Project& p) {
      for (const char* id : {"a1", "a2", "a3", "a4"}) {
        MediaAsset a;
        a.id = id;
        a.name = std::string(id) + ".mov";
        a.path = std::string("/v/") + id + ".mov";
        a.duration = MediaTime::fromSeconds(60);
        p.assets.push_back(a);
      }
    });
  }
  // The highest id is the newest event. The shell puts "|" between columns and ends the row with a
  // newline, hence the form of the expected strings.
  std::string lastEvent() {
    return sqliteShell(databasePath(), "SELECT kind, revision, summary FROM events ORDER BY id DESC LIMIT 1");
  }
  std::string storedPayload() {
    return sqliteShell(databasePath(), "SELECT payload FROM directing WHERE key = 'dailies'");
  }
  static FootagePlace place(int64_t scene, std::optional<std::string> setup, std::optional<int64_t> take,
                            std::string folder, std::optional<std::string> description = std::nullopt) {
    return FootagePlace{scene, "Scene " + std::to_string(scene), setup, description, take, folder};
  }
};

TEST_F(TakeFilingTest, FilingByFolders) {
  const int64_t events = count("events");
  // Filing nothing returns empty dailies and logs no event.
  EXPECT_EQ(store->takeFiling().fileTakes({}), Dailies());
  EXPECT_EQ(count("events"), events);

  Dailies d = store->takeFiling().fileTakes({{"a1", place(12, "A", 3, "Scene 12/A", std::string("Wide"))},
                                             {"a2", place(12, "A", 4, "Scene 12/A")},
                                             {"a3", place(2, "A", std::nullopt, "Scene 2/A")},
                                             {"a4", place(12, "B", 1, "Scene 12/B")}});
  // Four takes in one call make one event.
  EXPECT_EQ(count("events"), events + 1);
  EXPECT_EQ(lastEvent(), "dailies.updated|1|Filed takes as their folders say\n");
  EXPECT_EQ(decodeText<Dailies>(storedPayload()), d);
  ASSERT_EQ(d.scenes.size(), 2u);
  // Scenes are ordered by number, not by arrival: 12 was filed first, yet 2 leads.
  EXPECT_EQ(d.scenes[0].number, 2);
  // The scene keeps the first part of "Scene 12/A"; the take keeps the whole path.
  EXPECT_EQ(d.scenes[1].folder, "Scene 12");
  // A setup's code is the scene number followed by the setup, 12 and A giving 12A. The description
  // came with a1; a2 brings none and doesn't blank it.
  EXPECT_EQ(d.scenes[1].setups, (std::vector<DailiesSetup>{{"12A", "Wide"}, {"12B", ""}}));
  const TakeInfo& t = d.takes.at("a1");
  EXPECT_EQ(t.setupCode, "12A");
  EXPECT_EQ(t.code, "T3");
  EXPECT_EQ(t.folder, "Scene 12/A");
  // Filed by folder but not yet logged by the editor; logging clears the mark, as the next test
  // shows.
  EXPECT_EQ(t.unlogged, true);
  EXPECT_TRUE(d.updatedAt.has_value());

  // Setups sort as a file browser would; a placed take isn't refiled.
  store->dailies().setTakeScene("a3", std::nullopt);
  // With its scene cleared, a3 can be filed again, and a setup left on it neither prevents that
  // nor survives it.
  store->dailies().setTakeSetup("a3", "keep");
  d = store->takeFiling().fileTakes(
      {{"a3", place(12, "10", std::nullopt, "Scene 12/10")}, {"a1", place(2, "Z", 9, "Scene 2/Z")}});
  EXPECT_EQ(d.takes.at("a1").sceneID, d.scenes[1].id);  // still scene 12
  EXPECT_EQ(d.takes.at("a3").setupCode, "1210");
  EXPECT_EQ(d.takes.at("a3").code, std::nullopt);
  std::vector<std::string> codes;
  for (const auto& s : d.scenes[1].setups) codes.push_back(s.code);
  // Digits compare as whole numbers, so 1210 follows 12A and 12B. Plain text order would put it
  // first.
  EXPECT_EQ(codes, (std::vector<std::string>{"12A", "12B", "1210"}));
}

TEST_F(TakeFilingTest, TheEditorsLoggingKeepsWhatTheDirectorDecided) {
  store->takeFiling().fileTakes({{"a1", place(3, "A", 1, "Scene 3/A")}});
  Dailies stored = store->dailies().dailies();
  const std::string filedScene = stored.scenes[0].id;
  DailiesScene mine = store->dailies().addScene("Mine");
  store->directing().lockScene(mine.id, true);
  store->dailies().setTakeScene("a2", mine.id);
  store->dailies().setCircle("a2", true);
  store->dailies().setUnusable("a3", true);
  store->dailies().logUnplaced("a4", "skipped");
  store->dailies().saveSync({{"sync-1", "a1", {{"a1", 0, 1}, {"a2", 1, 0.5}}, "sound", 1}}, {"a1", "a2"}, true);
  stored = store->dailies().dailies();

  Dailies input;
  // Same id as the scene made by filing: its setups are taken over, but the number and title that
  // came from the folder stay.
  DailiesScene renamed = stored.scenes[0];
  renamed.title = "Renamed";
  renamed.number = 99;
  renamed.setups = {{"3A", "Wide"}, {"3C", "Close"}};
  DailiesScene unlock = stored.scenes[1];
  unlock.locked = false;
  DailiesScene fresh{"scene-new", 5, "New", true};
  fresh.lockedAt = 1;
  input.scenes = {renamed, unlock, fresh};
  // Each take claims the new scene and a circle, so whatever differs afterwards was protected by
  // the merge.
  for (const char* id : {"a1", "a2", "a3", "a4"}) {
    TakeInfo t(id);
    t.sceneID = "scene-new";
    t.circled = true;
    t.caption = "logged";
    t.flags = {"editor"};
    input.takes[id] = t;
  }
  input.takes["a1"].setupCode = "3C";
  // An empty list, not an absent one: even this must not wipe the stored sync groups.
  input.syncGroups = std::vector<SyncGroup>{};

  Dailies d = store->takeFiling().logDailies(input);
  EXPECT_EQ(lastEvent(), "dailies.updated|1|The editor logged footage\n");
  EXPECT_EQ(decodeText<Dailies>(storedPayload()), d);
  ASSERT_EQ(d.scenes.size(), 3u);
  const DailiesScene& filed = d.scenes[0];
  EXPECT_EQ(filed.id, filedScene);
  EXPECT_EQ(filed.number, 3);
  EXPECT_EQ(filed.title, "Scene 3");
  EXPECT_EQ(filed.setups, (std::vector<DailiesSetup>{{"3A", "Wide"}, {"3C", "Close"}}));
  EXPECT_EQ(d.scenes[1].id, mine.id);
  EXPECT_TRUE(d.scenes[1].locked);  // the director's lock holds
  EXPECT_EQ(d.scenes[2].id, "scene-new");
  EXPECT_FALSE(d.scenes[2].locked);  // the editor can't lock

  EXPECT_EQ(d.takes.at("a1").sceneID, filedScene);  // its folder gave it its scene
  EXPECT_EQ(d.takes.at("a1").setupCode, "3A");
  EXPECT_EQ(d.takes.at("a2").sceneID, mine.id);  // stays in a locked scene
  EXPECT_TRUE(d.takes.at("a2").circled);
  EXPECT_FALSE(d.takes.at("a1").circled);  // the editor can't circle
  EXPECT_TRUE(d.takes.at("a3").unusable);
  EXPECT_EQ(d.takes.at("a4").flags, std::vector<std::string>{"editor"});
  EXPECT_EQ(d.takes.at("a4").caption, "logged");
  // Being in the logged input is enough to clear the mark, even for takes whose scene didn't
  // change.
  for (const auto& [id, take] : d.takes) EXPECT_FALSE(take.unlogged.has_value()) << id;
  EXPECT_EQ(d.syncGroups, stored.syncGroups);
  EXPECT_EQ(d.syncChecked, stored.syncChecked);

  // A take that isn't footage of the film stops the whole logging.
  const int64_t events = count("events");
  const std::string payload = storedPayload();
  // The other takes in the input are still good, yet neither an event nor a changed payload may
  // result.
  input.takes["ghost"] = TakeInfo("ghost");
  KorvessanError e = failure([&] { store->takeFiling().logDailies(input); });
  EXPECT_EQ(e.code(), "asset_not_found");
  EXPECT_EQ(e.message(), "Take ghost is not footage in this film.");
  EXPECT_EQ(count("events"), events);
  EXPECT_EQ(storedPayload(), payload);
}

}  // namespace
