// The footage reading tools over a film's stored index: the shots' pages and
// their objects, the screen text and its notes, the search's refusals and
// korvessan_index's start, on real film databases.

#include "../runtime/FilmFixture.hpp"

#include "core/directing/Dailies.hpp"
#include "core/index/IndexRecords.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/IndexStore.hpp"
#include "core/store/JobStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "tools/index/IndexJobs.hpp"

#include "../../cli/Subprocess.hpp"

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// Puts shots, sounds, screen text and take records straight into a film's index, then asks the
// tools through the runtime and compares their JSON answers. Writing the index by hand gives exact
// times and ids to expect without looking at footage; the test of korvessan_index is the one that
// starts a job. Automatic indexing is off so that reading a film doesn't start another. TearDown
// stops and waits for any job before the fixture takes the film away.
class IndexToolsTest : public FilmFixture {
protected:
  void SetUp() override {
    FilmFixture::SetUp();
    SharedSettings::defaults()->set(SharedSettings::IndexKey::automatic, false);
  }
  void TearDown() override {
    IndexJob::stopLooking(*runtime);
    IndexJob::waitForIndex(*runtime);
    SharedSettings::defaults()->remove(SharedSettings::IndexKey::automatic);
    FilmFixture::TearDown();
  }

  // Keeps only the JSON value of the answer. Tests that also need the image paths call invoke
  // themselves.
  JSONValue ask(const std::string& tool, JSONValue arguments = JSONValue::object()) {
    return runtime->invoke(tool, arguments).value;
  }

  // Shots are numbered from 1, and shot n runs from second n to n + 1. The overlap checks rest on
  // this: shot 1 of "asset-a" is "asset-a-shot-1" and covers 1 to 2 s.
  std::vector<Shot> shotsOf(const std::string& assetID, int count) {
    std::vector<Shot> shots;
    for (int n = 1; n <= count; ++n)
      shots.push_back(Shot{assetID + "-shot-" + std::to_string(n), assetID, n, n * 1.0, n + 1.0, {"/k/a.jpg"}});
    return shots;
  }
};

TEST_F(IndexToolsTest, ShotsComeTakeByTakeInTheFilmsOrderAPageAtATime) {
  // "asset-b" is added first, so the film's order is not the store's.
  addTake("b", false);
  addTake("a", false);
  addTake("empty", false);
  store->index().replaceShots("asset-a", shotsOf("asset-a", 200), {});
  store->index().replaceShots("asset-b", shotsOf("asset-b", 50), {});

  struct Case {
    JSONValue arguments;
    size_t length;
    JSONValue next;
    std::string first;
  };
  // The film has 250 shots, the 50 of "asset-b" first and then the 200 of "asset-a". Offset 200
  // passes over all of b and 150 of a, so the page opens at a's shot 151 and its 50 shots are the
  // last. A limit of 0 is raised to 1, so offset 60 gives a's shot 11 and 61 comes next. An offset
  // past the end is an empty page, not a failure, and the total stays 250.
  for (const Case& c : std::vector<Case>{{JSONValue::object(), 100, 100, "asset-b-shot-1"},
                                         {{{"offset", 200}}, 50, nullptr, "asset-a-shot-151"},
                                         {{{"offset", 60}, {"limit", 0}}, 1, 61, "asset-a-shot-11"},
                                         {{{"limit", 1000}}, 250, nullptr, "asset-b-shot-1"},
                                         {{{"offset", 400}}, 0, nullptr, ""}}) {
    SCOPED_TRACE(c.arguments.dump());
    JSONValue answer = ask("korvessan_shots", c.arguments);
    EXPECT_EQ(answer["total"], 250);
    EXPECT_EQ(answer["shots"].size(), c.length);
    EXPECT_EQ(answer["nextOffset"], c.next);
    // The empty page has no first shot to look at.
    if (!c.first.empty()) {
      EXPECT_EQ(answer["shots"][0]["id"], c.first);
    }
  }
  JSONValue all = ask("korvessan_shots");
  std::vector<std::string> takes;
  for (const auto& take : all["takes"]) takes.push_back(take["assetID"]);
  EXPECT_EQ(takes, (std::vector<std::string>{"asset-b", "asset-a", "asset-empty"})) << "every asset, shots or not";
  // Shots in the store don't make a take looked at. It has no take record, so it is still waiting.
  EXPECT_EQ(all["takes"][0]["index"], "waiting");

  std::string message;
  EXPECT_EQ(failureOf([&] { ask("korvessan_shots", {{"sceneID", "scene-x"}}); }, &message), "scene_not_found");
  EXPECT_EQ(message, "Scene scene-x isn't logged.");
  EXPECT_EQ(failureOf([&] { ask("korvessan_shots", {{"assetID", "asset-x"}}); }), "asset_not_found");
  DailiesScene scene = store->dailies().addScene("Kitchen");
  JSONValue none = ask("korvessan_shots", {{"sceneID", scene.id}});
  EXPECT_EQ(none["total"], 0);
  EXPECT_EQ(none["takes"], JSONValue::array()) << "a logged scene without takes";
}

TEST_F(IndexToolsTest, AShotObjectCarriesItsLookSoundsAndScreenTextOrTheirAbsence) {
  addTake("a", false);
  std::vector<Shot> shots = shotsOf("asset-a", 2);
  // The look leaves its movement out, so a described shot is also checked for a fact that is
  // missing.
  shots[1].look = ShotLook{"A woman at a window", "close", std::nullopt, {"woman"}, "kitchen", {"soft"}};
  shots[1].engine = "OpenRouter · test";
  store->index().replaceShots("asset-a", shots, {});
  // Shot 1 runs 1–2 s, shot 2 2–3 s.
  store->index().replaceSounds("asset-a", {{"asset-a", 0.5, 1.0, SoundKind::speech, "Speech", 1},
                                           {"asset-a", 1.2, 1.456, SoundKind::music, "Music", 1},
                                           {"asset-a", 0, 5, SoundKind::silence, "Silence", 1},
                                           {"asset-a", 1.9, 2.5, SoundKind::applause, "Applause", 1}});
  store->index().replaceScreenText("asset-a", {{"asset-a", shots[1].id, 2, 3, {"PRICING", "Team plan"}}});
  JSONValue page = ask("korvessan_shots")["shots"];
  ASSERT_EQ(page.size(), 2u);
  const JSONValue& bare = page[0];
  // A missing single fact reads as null, while the missing lists checked after this loop read as
  // empty arrays.
  for (const char* key : {"description", "size", "movement", "setting", "describedWith", "onScreen"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(bare[key], nullptr);
  }
  EXPECT_EQ(bare["people"], JSONValue::array());
  EXPECT_EQ(bare["flags"], JSONValue::array());
  EXPECT_EQ(bare["sounds"], JSONValue::parse(R"([{"kind":"music","start":1.2,"end":1.46},
                                                 {"kind":"applause","start":1.9,"end":2.5}])"))
      << "speech ending at the shot's start and silence are left out";
  const JSONValue& looked = page[1];
  EXPECT_EQ(looked["description"], "A woman at a window");
  EXPECT_EQ(looked["size"], "close");
  EXPECT_EQ(looked["movement"], nullptr);
  EXPECT_EQ(looked["people"], JSONValue({"woman"}));
  EXPECT_EQ(looked["describedWith"], "OpenRouter · test");
  // The lines of a stretch are joined into one string with a dot between them.
  EXPECT_EQ(looked["onScreen"], "PRICING · Team plan");
}

TEST_F(IndexToolsTest, ScreenTextSaysWhetherTheTakeWasReadAndKeepsWhatOverlaps) {
  addTake("a", false);
  EXPECT_EQ(ask("korvessan_screen_text", {{"assetID", "asset-a"}})["note"], "a.mov has no picture.");
  // The take from the fixture has no video stream, which is what the note above answers. Giving it
  // one lets the calls below get as far as the stored text.
  store->update(store->revision(), "picture", "picture", "Gave the take its picture",
                [&](Project& project) { project.asset("asset-a").video = {VideoStream(0, 1920, 1080, 25)}; });
  store->index().replaceShots("asset-a", shotsOf("asset-a", 2), {});
  store->index().replaceScreenText(
      "asset-a", {{"asset-a", "asset-a-shot-1", 1, 2, {"TITLE"}}, {"asset-a", "asset-a-shot-2", 2, 3, {"Slide 2"}}});
  const std::string notRead = "Korvessan hasn’t read this take’s screen yet; it does when it looks at the footage.";
  // No take record says the screen was read, so "read" is false, yet the two stored stretches are
  // answered all the same.
  JSONValue unread = ask("korvessan_screen_text", {{"assetID", "asset-a"}});
  EXPECT_EQ(unread["read"], false);
  EXPECT_EQ(unread["note"], notRead);
  EXPECT_EQ(unread["stretches"].size(), 2u);

  TakeIndex record("asset-a", IndexState::done, "x", 0);
  // A finished take isn't enough: the version of its reading must be the one the tool accepts.
  // Version 2 counts as not read, and version 1, set below, as read.
  record.screenTextVersion = 2;
  store->index().saveTakeIndex(record);
  EXPECT_EQ(ask("korvessan_screen_text", {{"assetID", "asset-a"}})["note"], notRead) << "another reading's version";
  record.screenTextVersion = 1;
  store->index().saveTakeIndex(record);

  // The range runs from 2 to 2.5 s. The title, from 1 to 2 s, only touches it and is left out;
  // "Slide 2", from 2 to 3 s, overlaps it and stays.
  JSONValue kept = ask("korvessan_screen_text", {{"assetID", "asset-a"}, {"range", {{"start", 2}, {"end", 2.5}}}});
  EXPECT_EQ(kept["read"], true);
  ASSERT_EQ(kept["stretches"].size(), 1u) << "a stretch ending at the range's start doesn't overlap it";
  EXPECT_EQ(kept["stretches"][0]["lines"], JSONValue({"Slide 2"}));
  EXPECT_EQ(kept["note"], "Lines read top to bottom; a stretch spanning the shot stayed on screen throughout.");
  // Nothing lies between 8 and 9 s. As the take has now been read, the note can say there is no
  // text, where before it could only say that nobody had looked.
  JSONValue empty = ask("korvessan_screen_text", {{"assetID", "asset-a"}, {"range", {{"start", 8}, {"end", 9}}}});
  EXPECT_EQ(empty["note"], "No text on screen.");
  // A range that ends where it starts is refused, and isn't answered as an empty one.
  EXPECT_EQ(failureOf([&] {
              ask("korvessan_screen_text", {{"assetID", "asset-a"}, {"range", {{"start", 2}, {"end", 2}}}});
            }),
            "invalid_range");
  EXPECT_EQ(ask("korvessan_screen_text", {{"assetID", "asset-a"}})["take"], "a.mov");
}

TEST_F(IndexToolsTest, SearchRefusalsAndStillLooking) {
  addTake("a", false);
  store->index().replaceShots("asset-a", shotsOf("asset-a", 1), {});
  std::string message;
  EXPECT_EQ(failureOf([&] { ask("korvessan_search_footage", {{"query", ""}}); }, &message), "invalid_arguments");
  EXPECT_EQ(message, "query must be a nonempty string.");
  // The shot exists but has no feature print stored. This refusal can come only from similarTo,
  // which shows that the valid query beside it wasn't used.
  EXPECT_EQ(failureOf([&] {
              ask("korvessan_search_footage", {{"similarTo", "asset-a-shot-1"}, {"query", "anything"}});
            }),
            "no_feature_print")
      << "similarTo wins over query";
  // The one shot has no description, so no words of its own can match "window". The count beside
  // the empty result tells the caller that more may be found later.
  JSONValue answer = ask("korvessan_search_footage", {{"query", "window"}});
  EXPECT_EQ(answer["results"], JSONValue::array());
  EXPECT_EQ(answer["stillLooking"], 1) << "a take without a state counts";
}

TEST_F(IndexToolsTest, IndexChecksItsTakesBeforeStartingAndAnswersTheJobAndTheStates) {
  addTake("a", false);
  // The first take exists and the second doesn't. The whole call is refused, and no job is started
  // for the one that does.
  EXPECT_EQ(failureOf([&] { ask("korvessan_index", {{"assetIDs", {"asset-a", "asset-x"}}}); }), "asset_not_found");
  EXPECT_TRUE(store->jobs().jobs().empty()) << "no job for a take the film doesn't have";

  JSONValue started = ask("korvessan_index", {{"assetIDs", {"asset-a"}}, {"cancel", false}});
  EXPECT_EQ(started["job"]["kind"], "index");
  EXPECT_EQ(started["job"]["status"], "running");
  // The film has one take and four states come back, so this isn't a list with an entry per take.
  EXPECT_EQ(started["states"].size(), 4u);
  // Only the beginning is compared; whatever follows the last dot is left open.
  EXPECT_EQ(started["engine"].get<std::string>().rfind("This computer · mlx-vlm · ", 0), 0u) << started["engine"];
  EXPECT_TRUE(started["descriptionsSkipped"].is_string());
  // The job must be over before the cancel below, which then finds nothing to stop and answers
  // false. A job still running would make that answer depend on timing.
  IndexJob::waitForIndex(*runtime);
  JSONValue cancel = ask("korvessan_index", {{"cancel", true}});
  EXPECT_EQ(cancel["cancellationRequested"], false);
  EXPECT_EQ(store->jobs().jobs().size(), 1u) << "cancel starts nothing";
}

TEST_F(IndexToolsTest, TheContactSheetTheJobMadeIsAnsweredWhileTheTakeIsUnchanged) {
  fs::path movie = folder / "take.mov";
  fs::path made = folder / "made.jpg";
  // Makes a four-second movie to inspect as the take, and a plain red picture that plays the part
  // of the sheet an earlier job drew.
  for (const auto& argv : std::vector<std::vector<std::string>>{
           {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=24:duration=4",
            "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", movie.string()},
           {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=64x36", "-frames:v", "1",
            made.string()}}) {
    auto run = subprocess::runProgram(argv, "");
    ASSERT_EQ(run.status, 0) << run.err;
  }
  MediaAsset take = MediaInspector::inspect(movie, std::nullopt);
  take.id = "asset-take";
  store->update(store->revision(), "take", "take", "Imported take",
                [&](Project& project) { project.assets.push_back(take); });
  // The fingerprint is taken from the asset as the film holds it, so the record counts as
  // belonging to the unchanged file.
  TakeIndex record("asset-take", IndexState::done, TakeIndex::fingerprintOf(take), 0);
  record.contactSheet = made.string();
  // The times run from 0.1 to 0.1 + 15 × 0.2 = 3.1 s. They are chosen unlike those of a sheet
  // drawn from the movie, so the cells show which of the two was answered.
  for (int i = 0; i < 16; ++i) record.sheetTimes.push_back(0.1 + i * 0.2);
  store->index().saveTakeIndex(record);

  // Naming no count and asking for 16 frames both fit the stored sheet, so 16 is also what a call
  // without a count gets.
  for (JSONValue arguments :
       {JSONValue{{"assetID", "asset-take"}}, JSONValue{{"assetID", "asset-take"}, {"frames", 16}}}) {
    SCOPED_TRACE(arguments.dump());
    ToolResponse stored = runtime->invoke("korvessan_contact_sheet", arguments);
    EXPECT_EQ(stored.value["path"], made.string());
    EXPECT_EQ(stored.value["cells"][15]["time"], 3.1);
    EXPECT_EQ(stored.value["columns"], 4);
    ASSERT_EQ(stored.imagePaths.size(), 1u);
    // The path still names the stored JPEG, but the image handed along with the answer is a PNG.
    EXPECT_EQ(fs::path(stored.imagePaths[0]).extension(), ".png");
  }
  // Another count of frames, or a take whose file changed, draws a sheet anew.
  EXPECT_NE(runtime->invoke("korvessan_contact_sheet", {{"assetID", "asset-take"}, {"frames", 15}}).value["path"],
            made.string());
  record.fingerprint = "elsewhere|1|2";
  store->index().saveTakeIndex(record);
  ToolResponse fresh = runtime->invoke("korvessan_contact_sheet", {{"assetID", "asset-take"}});
  EXPECT_NE(fresh.value["path"], made.string());
  // A new sheet takes each frame from the middle of its share of the movie: 4 s over 16 frames
  // puts the first at 0.125 s. The stored sheet began at 0.1 s, well outside the tolerance, so the
  // old times would fail here.
  EXPECT_NEAR(fresh.value["cells"][0]["time"].get<double>(), 4.0 * 0.5 / 16, 0.0006);
}

}  // namespace
}  // namespace korvessan::testing
