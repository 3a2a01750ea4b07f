// The film's looks in its database, tried on a real film: LUTs kept inside
// the film, the events and their summaries, the refusals that write nothing,
// and the look context renderers get. Rows are read back with sqlite3.

#include "core/assets/Looks.hpp"
#include "core/directing/Dailies.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/LooksStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/StoreTestSupport.hpp"

#include <filesystem>
#include <fstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// A film whose dailies log asset-a to scene 12 and asset-gone to a scene the dailies don't list,
// with a folder for LUTs that lie outside the film.
class LooksStoreTest : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    outside = temp / "elsewhere";
    fs::create_directories(outside);
    Dailies dailies;
    DailiesScene twelve;
    twelve.id = "scene-12";
    twelve.number = 12;
    dailies.scenes = {twelve};
    // The three arguments are scene, then two left unset; the scene's id is what ties a take to an
    // entry of dailies.scenes.
    TakeInfo take(std::string("scene-12"), std::nullopt, std::nullopt);
    dailies.takes["asset-a"] = take;
    // A scene id with no entry in dailies.scenes: the look context has to leave this take out of
    // sceneForAsset.
    dailies.takes["asset-gone"] = TakeInfo(std::string("scene-deleted"), std::nullopt, std::nullopt);
    // Set straight in the database, as the looks read the dailies from there: a scene must be
    // listed here before setLook accepts it.
    store->database().write([&](Database& db) { DirectingValues::setValue(db, "dailies", dailies); });
  }
  // Writes the bytes unchanged and hands back the path, so a test can make a LUT and name it in
  // one expression. The stream is a temporary, closed at the end of its statement, so the bytes
  // are on disk before the store looks.
  fs::path file(const fs::path& at, const std::string& bytes) {
    fs::create_directories(at.parent_path());
    std::ofstream(at, std::ios::binary) << bytes;
    return at;
  }
  static std::string contents(const fs::path& at) {
    std::ifstream in(at, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Varies the LUT and the filters alone, so a difference between two results comes from one of
  // these.
  LookSettings look(std::optional<std::string> lut, std::map<std::string, double> filters = {}) {
    return LookSettings{"Grade", std::move(lut), 1, std::move(filters), {}, "you", std::nullopt};
  }
  // Filtered to the look events, so the ones that other writes to the film leave don't disturb the
  // expected text.
  std::string events() {
    return sqliteShell(databasePath(), "SELECT kind, summary FROM events WHERE kind LIKE 'look.%'");
  }
  fs::path outside;
};

TEST_F(LooksStoreTest, OutsideLUTsAreCopiedIntoTheFilmOnceEach) {
  // Same base name but different bytes: the second must get a file of its own and not be taken for
  // the first.
  fs::path first = file(outside / "a" / "Grade.cube", "LUT A");
  fs::path second = file(outside / "b" / "Grade.CUBE", "LUT B");
  LooksStore looks = store->looks();

  // No scene means the look of the whole film. The last argument tells that the director is
  // asking; with false the call is refused, as RefusalsWriteNothing shows.
  FilmLook after = looks.setLook(look(first.string()), std::nullopt, true);
  EXPECT_EQ(after.film->lut, (fs::path(folder()) / "Looks" / "Grade.cube").string());
  // The caller gets a full path, but the row keeps one relative to the film's folder, so it
  // doesn't depend on where the film lies.
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT json_extract(payload, '$.film.lut') FROM looks WHERE key = 'film'"),
            "Looks/Grade.cube\n");

  // Another file of the same base name (and an upper-case extension) gets a
  // number; the first set again reuses its first copy.
  after = looks.setLook(look(second.string()), std::nullopt, true);
  EXPECT_EQ(after.film->lut, (fs::path(folder()) / "Looks" / "Grade 2.cube").string());
  EXPECT_EQ(contents(*after.film->lut), "LUT B");
  after = looks.setLook(look(first.string()), std::nullopt, true);
  EXPECT_EQ(after.film->lut, (fs::path(folder()) / "Looks" / "Grade.cube").string());
  // Three sets from outside, two files: the third set found the copy made by the first.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(folder()) / "Looks"), fs::directory_iterator()), 2);

  // A LUT inside the film stays where it is, by its relative path.
  fs::path inside = file(fs::path(folder()) / "Editor" / "Looks" / "Mine.cube", "LUT C");
  after = looks.setLook(look(inside.string()), std::string("scene-12"), true);
  EXPECT_EQ(sqliteShell(databasePath(),
                        "SELECT json_extract(payload, '$.scenes.\"scene-12\".lut') FROM looks WHERE key = 'film'"),
            "Editor/Looks/Mine.cube\n");
  // Four calls, four events, the one that reused a copy included. The scene is named by its number
  // from the dailies, not by its id.
  EXPECT_EQ(events(),
            "look.updated|Changed the look of the film\nlook.updated|Changed the look of the film\n"
            "look.updated|Changed the look of the film\nlook.updated|Changed the look of scene 12\n");

  // The folder x isn't made, and the message gives the path with "x/.." folded away.
  KorvessanError missing =
      failure([&] { looks.setLook(look((outside / "x" / ".." / "nope.cube").string()), std::nullopt, true); });
  EXPECT_EQ(missing.code(), "lut_not_found");
  EXPECT_EQ(missing.message(), "There's no LUT at " + (outside / "nope.cube").string() + ".");
}

TEST_F(LooksStoreTest, RefusalsWriteNothing) {
  LooksStore looks = store->looks();
  // The rows in full but the events as a count: an added event shows in the count, a changed look
  // in the rows.
  const std::string before = sqliteShell(databasePath(), "SELECT * FROM looks; SELECT COUNT(*) FROM events;");
  struct Case {
    const char* what;
    std::function<void()> run;
    const char* code;
    const char* message;
  };
  // The first case differs from a permitted call by its last argument alone; the second clears a
  // scene missing from the dailies; the third names a note that was not made.
  const std::vector<Case> cases{
      {"the editor sets a look", [&] { looks.setLook(LookSettings::noLook(), std::nullopt, false); }, "look_is_yours",
       "The look is the director's. Propose looks with korvessan_make_look and offer them as Options or in a question; "
       "picking one sets it."},
      {"a scene that isn't", [&] { looks.setLook(std::nullopt, std::string("scene-9"), true); }, "scene_not_found",
       "Scene not found."},
      {"a note that isn't", [&] { looks.recordLookProposal("feedback-x", "/a.cube"); }, "feedback_not_found",
       "Feedback not found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KorvessanError e = failure(c.run);
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(e.message(), c.message);
  }
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT * FROM looks; SELECT COUNT(*) FROM events;"), before);
}

TEST_F(LooksStoreTest, NoLookClearsTheFilmButIsKeptForAScene) {
  LooksStore looks = store->looks();
  looks.setLook(look(std::nullopt, {{"fade", 1}}), std::nullopt, true);
  // For a scene, "no look" is a choice of its own that hides the film's look, so it has to be
  // stored. For the film there is nothing beneath to hide, and the same value empties the entry.
  looks.setLook(LookSettings::noLook(), std::string("scene-12"), true);
  FilmLook now = looks.setLook(LookSettings::noLook(), std::nullopt, true);
  EXPECT_FALSE(now.film);
  EXPECT_EQ(now.look(std::string("scene-12")), LookSettings::noLook());
  // An unset look, unlike noLook(), removes the scene's entry, so the scene follows the film
  // again.
  now = looks.setLook(std::nullopt, std::string("scene-12"), true);
  EXPECT_TRUE(now.scenes.empty());
  // The row outlives its last look, with the film's key left out rather than null.
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT payload FROM looks WHERE key = 'film'"), "{\"scenes\":{}}\n");
}

TEST_F(LooksStoreTest, CameraChoicesAndProposals) {
  MediaAsset take;
  take.id = "asset-a";
  take.name = "A.mov";
  take.path = "/v/A.mov";
  take.duration = MediaTime::fromSeconds(5);
  // The asset has to be in the film before a camera LUT can be set for it. This update from
  // revision 0 makes revision 1, which the event below carries.
  store->update(0, "take", "take", "Take", [&](Project& p) { p.assets = {take}; });
  LooksStore looks = store->looks();
  looks.setCameraLUT("asset-a", "auto");
  EXPECT_EQ(failure([&] { looks.setCameraLUT("asset-a", "Red.CUBE"); }).message(),
            "lut is auto, none or a .cube file.");
  // The LUT refused just above, now with an unknown asset: the asset is what gets reported, so it
  // is checked first.
  EXPECT_EQ(failure([&] { looks.setCameraLUT("asset-z", "Red.CUBE"); }).code(), "asset_not_found");
  // "auto" means no choice, so it leaves no entry under "chosen", and neither do the refused
  // calls.
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT payload FROM looks WHERE key = 'camera'"),
            "{\"chosen\":{},\"detected\":{}}\n");

  std::string noteID = store->notes()
                           .addComment("Warmer", "Director", std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt)
                           .id;
  looks.recordLookProposal(noteID, "/e/Warm.cube");
  looks.recordLookProposal(noteID, "/e/Warm.cube");
  // The list holds a proposed LUT once per note, though both calls wrote an event.
  EXPECT_EQ(looks.lookProposals()[noteID], std::vector<std::string>{"/e/Warm.cube"});
  EXPECT_EQ(events(),
            "look.camera|Set a camera LUT\nlook.proposed|The editor proposed a look\n"
            "look.proposed|The editor proposed a look\n");
  EXPECT_EQ(sqliteShell(databasePath(), "SELECT revision FROM events WHERE kind = 'look.camera'"), "1\n");
}

TEST_F(LooksStoreTest, TheLookContextFollowsEveryRule) {
  LooksStore looks = store->looks();
  fs::path library = temp / "Looks";
  // Scenes logged in the dailies are not enough for a context: it takes a look or a camera LUT.
  EXPECT_FALSE(looks.lookContext(library, true));

  looks.recordLogDetection({{"asset-a", "S-Log3"}, {"asset-b", "S-Log3"}, {"asset-c", ""}, {"asset-d", "LogC"}});
  // Detected log without its camera LUT in the folder gives nothing.
  EXPECT_FALSE(looks.lookContext(library, true));
  file(library / "Camera" / "S-Log3.cube", "x");
  // Puts the row in by hand to have all kinds of choice at once. asset-a has none and takes the
  // LUT named after its detected log; asset-b's "none" beats its detection; asset-c has no log and
  // asset-d no LogC.cube in the library. asset-e's path is joined to the film's folder and
  // asset-f's is kept. Own.cube isn't made, so a chosen path is passed on without a look at the
  // disk.
  store->database().write([&](Database& db) {
    db.execute("INSERT OR REPLACE INTO looks (key, payload) VALUES ('camera', ?)",
               {std::string(R"({"chosen":{"asset-b":"none","asset-e":"Looks/Own.cube","asset-f":"/abs/F.cube"},)"
                            R"("detected":{"asset-a":"S-Log3","asset-b":"S-Log3","asset-c":"","asset-d":"LogC"}})")});
  });
  std::optional<LookContext> context = looks.lookContext(library, true);
  ASSERT_TRUE(context);
  EXPECT_EQ(context->cameraLUTs,
            (std::map<std::string, std::string>{{"asset-a", (library / "Camera" / "S-Log3.cube").string()},
                                                {"asset-e", (fs::path(folder()) / "Looks" / "Own.cube").string()},
                                                {"asset-f", "/abs/F.cube"}}));
  // A take logged to a scene that is gone shows the film look.
  EXPECT_EQ(context->sceneForAsset, (std::map<std::string, std::string>{{"asset-a", "scene-12"}}));
  // With the flag off the three LUTs become two: asset-a's came from detection, while asset-e's
  // and asset-f's were chosen.
  context = looks.lookContext(library, false);
  ASSERT_TRUE(context);
  EXPECT_EQ(context->cameraLUTs.size(), 2u);

  // A look context is there for a film look; its hash follows the look.
  looks.setLook(look(std::nullopt, {{"blackAndWhite", 1}}), std::nullopt, true);
  // The two looks differ in one filter's amount, 1 against 0.5, so the hash has to take in the
  // values and not just the filters' names.
  uint64_t first = looks.lookContext(library, false)->hash();
  looks.setLook(look(std::nullopt, {{"blackAndWhite", 0.5}}), std::nullopt, true);
  EXPECT_NE(looks.lookContext(library, false)->hash(), first);
}

}  // namespace
}  // namespace korvessan::testing
