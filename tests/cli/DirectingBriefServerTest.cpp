// The brief, dailies, editor status, finishing and logging tools through the
// MCP SDK's own client against the real `korvessan mcp --project <film>`:
// their answers, their exact refusals, and what the film holds afterwards.

#include "OneTakeFilm.hpp"
#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/db/Database.hpp"
#include "core/json/Json.hpp"
#include "core/model/Project.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/StoreSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
using sdk::answered;
using sdk::call;
using sdk::refusal;

// The one-take film, with more assets and whole dailies stored as tests need them.
struct BriefFilm : sdk::OneTakeFilm {
  // The new assets go after those the film already has, which is the order the dailies test
  // expects them back in.
  void addAssets(const std::vector<MediaAsset>& assets) {
    store->update(store->revision(), "more", "more", "Imported more", [&](Project& project) {
      for (const MediaAsset& asset : assets) project.assets.push_back(asset);
    });
  }

  // Goes straight to the database under the key "dailies" instead of through the logging tool, so
  // a test can start with a locked scene or a circled take already in place.
  void storeDailies(const Dailies& dailies) {
    store->database().write([&](Database& db) { DirectingValues::setValue(db, "dailies", dailies); });
  }
};

// Only the title varies. The figures agree with each other: 12 shots in 60 seconds average 5
// seconds, with 11 cuts between them.
std::string studyText(const std::string& title) {
  return json::dump(JSONValue{{"title", title},
                              {"seconds", 60},
                              {"studiedAt", 1},
                              {"pace",
                               {{"shots", 12},
                                {"cutsPerMinute", 11},
                                {"averageShot", 5},
                                {"medianShot", 5},
                                {"longestShot", 9},
                                {"cutsByMinute", {11}}}},
                              {"picture",
                               {{"close", 0},
                                {"medium", 0},
                                {"wide", 0},
                                {"noFace", 1},
                                {"punchIns", 0},
                                {"brightness", 0},
                                {"contrast", 0},
                                {"saturation", 0},
                                {"warmth", 0}}},
                              {"shots", JSONValue::array()}});
}

// Creates the parent folders first, since an ofstream opens no file in a folder that doesn't
// exist. The stream is a temporary, so the text is flushed and closed before the next statement
// runs.
void writeText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// There is no musicDuckDB here. Preferences are compared as whole objects, so a new film must
// leave that key out, while the next test sets it to -12 and expects to see it.
const JSONValue kDefaultPreferences = {{"twoWaysForFeeling", true},
                                       {"askBeforeGuessing", true},
                                       {"conflictOrder", {"feeling", "story", "pace", "picture", "sound"}},
                                       {"handleSeconds", 2}};

// The answer is compared whole, so a key added to it or dropped from it fails here. With no style
// chosen, the key is still present and holds null.
TEST(DirectingBriefServer, BriefOfANewFilmGivesDefaultsAndNoStyle) {
  // The calls go through the SDK's JavaScript client, so a missing install stops the test here
  // with the command to run.
  ASSERT_TRUE(fs::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  BriefFilm f;
  JSONValue answers = f.call(JSONValue::array({call("korvessan_brief")}));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(
      answers[0],
      answered(
          {{"brief",
            {{"logline", ""}, {"feeling", ""}, {"mustKeep", JSONValue::array()}, {"references", JSONValue::array()}}},
           {"studiedReferences", JSONValue::array()},
           {"latitude", "faithful"},
           {"pictureLocked", false},
           {"lockedScenes", JSONValue::array()},
           {"editorPaused", false},
           {"preferences", kDefaultPreferences},
           {"style", nullptr}}));
}

TEST(DirectingBriefServer, BriefNamesOnlyStudiesInsideReferencesWithLocksAndStyle) {
  BriefFilm f;
  fs::path references = f.film / "Editor" / "References";
  writeText(references / "ref-1" / "study.json", studyText("Night"));
  // Studies an id would reach outside References/, directly or through a link.
  writeText(f.film / "Editor" / "Outside" / "study.json", studyText("Outside"));
  // Two of the ids below lead here: "ref-link" through the symlink, and the last one through its
  // absolute path.
  writeText(f.folder / "Elsewhere" / "study.json", studyText("Elsewhere"));
  fs::create_symlink(f.folder / "Elsewhere", references / "ref-link");
  writeText(f.folder / "Styles" / "calm" / "style.json", R"({"name": "Calm", "summary": "Slow and warm."})");

  Brief brief;
  brief.logline = "A night in the kitchen.";
  brief.feeling = "Warm";
  brief.mustKeep = {"the toast"};
  brief.style = "calm";
  // From References/, both "../Outside" and "ref-1/../../Outside" come out at Editor/Outside, and
  // ".." is Editor itself. The last id starts with a slash, and joining an absolute path with
  // operator/ drops the folder in front of it. "ref-none" has no folder at all. That leaves
  // "ref-1" as the one study to be named.
  for (std::string id : std::vector<std::string>{"ref-1", "../Outside", "..", "ref-1/../../Outside", "ref-link",
                                                 "ref-none", "/" + (f.folder / "Elsewhere").string()})
    brief.references.push_back({id, "Reference " + id, "for the pace", std::nullopt});
  f.store->brief().saveBrief(brief, f.folder / "Styles");

  Dailies dailies;
  DailiesScene kitchen;
  kitchen.id = "scene-1";
  kitchen.number = 1;
  kitchen.title = "Kitchen";
  // A locked scene is not a locked picture: the answer lists Kitchen under lockedScenes while
  // pictureLocked stays false.
  kitchen.locked = true;
  dailies.scenes.push_back(kitchen);
  TakeInfo take("asset-a");
  // This ties the scene to footage. The expected range of 0 to 20 for Kitchen is where its take,
  // asset-a, lies in the cut.
  take.sceneID = "scene-1";
  dailies.takes["asset-a"] = take;
  f.storeDailies(dailies);

  EditorPreferences preferences;
  preferences.twoWaysForFeeling = false;
  preferences.handleSeconds = 1.5;
  preferences.musicDuckDB = -12;
  // Latitude, the pause and the preferences all get values other than the defaults checked in the
  // first test, so an answer that fell back to a default would fail.
  f.store->directing().updateDirectingState("Set up", [&](DirectingState& state) {
    state.latitude = Latitude::free;
    state.editorPaused = true;
    state.preferences = preferences;
  });

  JSONValue answers = f.call(JSONValue::array({call("korvessan_brief")}));
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_FALSE(answers[0]["isError"]) << answers[0];
  const JSONValue& value = answers[0]["value"];
  EXPECT_EQ(value["brief"], encode(f.store->brief().brief()));
  // All seven references stay in the brief itself. The filtering applies only to
  // studiedReferences.
  EXPECT_EQ(value["brief"]["references"].size(), 7u);
  // The measured text comes from study.json: shots 12, averageShot 5 written with one decimal, and
  // cutsPerMinute 11. The folder is given relative to Editor/, not as a full path.
  EXPECT_EQ(value["studiedReferences"],
            JSONValue::array({{{"referenceID", "ref-1"},
                               {"title", "Night"},
                               {"measured", "12 shots, 5.0 s each (11 cuts a minute)"},
                               {"folder", "References/ref-1"},
                               {"read", "study.md first, then transcript.txt and the sheet-N.jpg contact sheets"}}}));
  EXPECT_EQ(value["latitude"], "free");
  EXPECT_EQ(value["pictureLocked"], false);
  EXPECT_EQ(value["editorPaused"], true);
  EXPECT_EQ(value["lockedScenes"],
            JSONValue::array({{{"number", 1}, {"title", "Kitchen"}, {"start", 0}, {"end", 20}}}));
  EXPECT_EQ(value["preferences"], JSONValue({{"twoWaysForFeeling", false},
                                             {"askBeforeGuessing", true},
                                             {"conflictOrder", {"feeling", "story", "pace", "picture", "sound"}},
                                             {"handleSeconds", 1.5},
                                             {"musicDuckDB", -12}}));
  EXPECT_EQ(value["style"],
            JSONValue({{"id", "calm"},
                       {"name", "Calm"},
                       {"summary", "Slow and warm."},
                       {"read",
                        "korvessan_style has its values, its guide and its parts. Follow it wherever the brief "
                        "and the notes leave a choice open."}}));
  // A film whose cut can't be found still answers, with no scenes in a cut.
  Project film = f.store->read(std::nullopt);
  film.sequences.clear();
  // Overwrites the project payload in its row directly, without store->update. The brief and the
  // study files are untouched, so the studied references must come back the same as before.
  f.store->database().write(
      [&](Database& db) { db.execute("UPDATE state SET payload = ? WHERE id = 1", {store::payload(film)}); });
  JSONValue uncut = f.call(JSONValue::array({call("korvessan_brief")}));
  ASSERT_EQ(uncut.size(), 1u);
  ASSERT_FALSE(uncut[0]["isError"]) << uncut[0];
  // Kitchen is still marked locked in the dailies, but with no sequence it has no start or end to
  // report, so it is left out instead of failing the call.
  EXPECT_EQ(uncut[0]["value"]["lockedScenes"], JSONValue::array());
  EXPECT_EQ(uncut[0]["value"]["studiedReferences"], value["studiedReferences"]);
}

TEST(DirectingBriefServer, DailiesListEveryAssetWithItsLookState) {
  BriefFilm f;
  // The single audio stream is what the expected hasAudio of true rests on; the still below is
  // given an empty stream list and must answer false.
  MediaAsset sound("asset-s", "s.wav", (f.folder / "s.wav").string(), MediaTime::fromSeconds(7.5), {},
                   {AudioStream(1, 0, "Stereo", 2, 48000, std::nullopt, AudioSettings())}, 10, 0, std::nullopt);
  MediaAsset still("asset-still", "logo.png", (f.folder / "logo.png").string(), MediaTime::fromSeconds(5), {}, {}, 10,
                   0, std::nullopt);
  // Marks the asset as a picture, for which the expected index is "done" straight away, while the
  // take and the sound are still "waiting".
  still.isImage = true;
  f.addAssets({sound, still});
  Dailies dailies;
  DailiesScene roof;
  roof.id = "scene-2";
  roof.number = 2;
  roof.title = "Roof";
  roof.setups = {{"2A", "wide"}};
  dailies.scenes.push_back(roof);
  TakeInfo take("asset-a");
  take.sceneID = "scene-2";
  take.circled = true;
  dailies.takes["asset-a"] = take;
  f.storeDailies(dailies);

  JSONValue answers = f.call(JSONValue::array({call("korvessan_dailies")}));
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_FALSE(answers[0]["isError"]) << answers[0];
  EXPECT_EQ(answers[0]["value"]["dailies"], encode(f.store->dailies().dailies()));
  // The comparison above takes both sides from the same store, so a field missing from both would
  // go unnoticed. This pins one value that the test itself set.
  EXPECT_EQ(answers[0]["value"]["dailies"]["takes"]["asset-a"]["circled"], true);
  // JSON arrays compare element by element, so this fixes the order too: the film's own take
  // first, then the sound and the still as they were appended.
  JSONValue assets = JSONValue::array();
  for (JSONValue asset :
       {JSONValue{
            {"id", "asset-a"}, {"name", "a.mov"}, {"durationSeconds", 20}, {"hasAudio", false}, {"index", "waiting"}},
        JSONValue{
            {"id", "asset-s"}, {"name", "s.wav"}, {"durationSeconds", 7.5}, {"hasAudio", true}, {"index", "waiting"}},
        JSONValue{{"id", "asset-still"},
                  {"name", "logo.png"},
                  {"durationSeconds", 5},
                  {"hasAudio", false},
                  {"index", "done"}}})
    assets.push_back(asset);
  EXPECT_EQ(answers[0]["value"]["assets"], assets);
}

TEST(DirectingBriefServer, EditorStatusIsStoredAsGiven) {
  BriefFilm f;
  // The first and last calls are accepted; an empty phase and a missing one are both refused. Only
  // phase is required, as the first call shows.
  JSONValue answers = f.call({
      call("korvessan_editor_status", {{"phase", "Logging"}}),
      call("korvessan_editor_status", {{"phase", ""}}),
      call("korvessan_editor_status", {{"detail", "no phase"}}),
      call("korvessan_editor_status", {{"phase", "Cutting"}, {"detail", "scene 2"}, {"progress", 1.5}, {"agent", "x"}}),
  });
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0], answered({{"ok", true}}));
  EXPECT_EQ(answers[1], refusal("invalid_arguments", "phase must be a nonempty string."));
  // Only the code is checked for a missing phase, so the wording of that message may change
  // without breaking this test.
  EXPECT_EQ(answers[2]["value"]["code"], "invalid_arguments");
  EXPECT_EQ(answers[3], answered({{"ok", true}}));

  // The last accepted call is the one kept. It replaces "Logging", and the two refused calls
  // between them leave no mark.
  auto status = f.store->directing().editorStatus();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->phase, "Cutting");
  EXPECT_EQ(status->detail, "scene 2");
  EXPECT_EQ(status->progress, 1.5);  // no range is set on it
  EXPECT_EQ(status->agent, "x");
  // Each accepted status also adds an event whose summary is the phase alone, without the detail.
  // Two summaries for four calls show that a refused call adds no event.
  std::vector<std::string> summaries;
  for (const ProjectEvent& event : f.store->events(0))
    if (event.kind == "editor.status") summaries.push_back(event.summary);
  EXPECT_EQ(summaries, (std::vector<std::string>{"Logging", "Cutting"}));
}

// A call without items only reads. One that has items counts as a change even when the list is
// empty, so it is refused until the picture is locked.
TEST(DirectingBriefServer, FinishingReadsAnyTimeAndChangesOnlyAfterPictureLock) {
  BriefFilm f;
  JSONValue before = f.call({
      call("korvessan_finishing"),
      call("korvessan_finishing", {{"items", JSONValue::array()}}),
      call("korvessan_finishing", {{"items", {{{"id", "color"}, {"state", "done"}}}}}),
      call("korvessan_finishing", {{"items", {{{"id", "sound"}, {"state", "done"}}}}}),
  });
  ASSERT_EQ(before.size(), 4u);
  // Before anything is stored, the items come back as an empty list, not as the default checklist.
  JSONValue empty = {
      {"pictureLocked", false}, {"items", JSONValue::array()}, {"credits", nullptr}, {"licenses", JSONValue::array()}};
  EXPECT_EQ(before[0], answered(empty));
  EXPECT_EQ(before[1], refusal("picture_not_locked", "Finishing starts after picture lock."));
  EXPECT_EQ(before[2], refusal("picture_not_locked", "Finishing starts after picture lock."));
  // Sound done measures the mix first; this take's file is not there.
  EXPECT_EQ(before[3]["value"]["code"], "file_error");
  // Tests whether a list is stored at all, which is not the same as an empty one: the refused
  // calls must leave the value unset.
  EXPECT_FALSE(f.store->directing().directingState().finishing);

  f.store->directing().lockPicture(std::nullopt, true);
  // These calls build on one another, so their order matters. Below, expected is carried along
  // from answer to answer, changed each time by just what that call gave.
  JSONValue after = f.call({
      call("korvessan_finishing", {{"items", JSONValue::array()}}),
      call("korvessan_finishing", {{"items", {{{"id", "color"}, {"state", "done"}}}}}),
      call("korvessan_finishing", {{"items", {{{"id", "grain"}}, {{"id", "SOUND  mix"}, {"by", {"you"}}}}}}),
      call("korvessan_finishing",
           {{"items",
             {{{"id", "sound"}, {"state", "working"}, {"progress", 0.5}, {"detail", "Balanced the voices."}}}}}),
      call("korvessan_finishing",
           {{"items", {{{"id", "deliver"}, {"state", "done"}}, {{"id", "sound"}, {"state", "done"}}}}}),
      call("korvessan_finishing", {{"items", {{{"title", "No id"}}}}}),
  });
  ASSERT_EQ(after.size(), 6u);
  // An empty list stores the defaults as they are.
  ASSERT_FALSE(after[0]["isError"]) << after[0];
  EXPECT_EQ(after[0]["value"], JSONValue({{"pictureLocked", true},
                                          {"items", encode(FinishingItem::defaults())},
                                          {"credits", nullptr},
                                          {"licenses", JSONValue::array()}}));

  std::vector<FinishingItem> expected = FinishingItem::defaults();
  // The indexes below depend on this count: with six defaults, the first added item, grain, lands
  // at index 6.
  ASSERT_EQ(expected.size(), 6u);
  expected[0].state = "done";  // color
  EXPECT_EQ(after[1]["value"]["items"], encode(expected));

  expected.push_back({"grain", "Grain", "", "todo", {"editor"}, std::nullopt});
  // The id is kept exactly as given and is not taken for the default "sound". Only the title is
  // tidied: each word gets one capital and the rest in lower case, so "SOUND  mix" becomes "Sound
  // Mix" with both spaces kept.
  expected.push_back({"SOUND  mix", "Sound  Mix", "", "todo", {"you"}, std::nullopt});
  EXPECT_EQ(after[2]["value"]["items"], encode(expected));
  // A progress that isn't set is left out of the answer, not written as null.
  EXPECT_FALSE(after[2]["value"]["items"][6].contains("progress"));

  // Makes sure index 1 is the item the call names. A known id is changed in place, so the list
  // stays at eight items and the title and the people on it are kept.
  ASSERT_EQ(expected[1].id, "sound");
  expected[1].state = "working";
  expected[1].progress = 0.5;
  expected[1].detail = "Balanced the voices.";
  EXPECT_EQ(after[3]["value"]["items"], encode(expected));

  // Sound done waits for the mix measurement, and nothing of that call is stored.
  EXPECT_EQ(after[4]["value"]["code"], "file_error");
  // A title alone doesn't identify an item; the id is required.
  EXPECT_EQ(after[5]["value"]["code"], "invalid_arguments");
  // Equal to the list after the fourth call. "deliver" came first in the refused call, yet its
  // change isn't stored either, so a call is applied whole or not at all.
  EXPECT_TRUE(f.store->directing().directingState().finishing == expected);

  // The director's credits and licences come back as written.
  f.store->directing().saveCredits("Director\nAnn Lee");
  writeText(f.folder / "song licence.pdf", "licence");
  // The record returned here is what the tool must list, encoded the same way, so the test needs
  // no knowledge of how the licence file is named or stored.
  LicenseFile license = f.store->directing().addLicense(f.folder / "song licence.pdf");
  JSONValue read = f.call(JSONValue::array({call("korvessan_finishing")}));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]["value"]["credits"], "Director\nAnn Lee");
  EXPECT_EQ(read[0]["value"]["licenses"], JSONValue::array({encode(license)}));
  EXPECT_EQ(read[0]["value"]["items"], encode(f.store->directing().directingState().checklist()));
}

// All eleven calls go to one film in a single batch, and each sees what the earlier ones stored.
// Calls 0 to 5 succeed and 6 to 10 are refused, so adding or moving a call shifts the indexes used
// below.
TEST(DirectingBriefServer, LoggingPlacesTakesAndKeepsWhatItIsNotGiven) {
  BriefFilm f;
  // A take can be logged only for footage in the film, so asset-b has to be added first. It has no
  // logged take yet; call 0 makes one.
  f.addAssets({MediaAsset("asset-b", "b.mov", (f.folder / "b.mov").string(), MediaTime::fromSeconds(8), {}, {}, 10, 0,
                          std::nullopt)});
  Dailies dailies;
  DailiesScene kitchen;
  kitchen.id = "scene-1";
  kitchen.number = 1;
  kitchen.title = "Kitchen";
  kitchen.setups = {{"1A", "wide"}};
  dailies.scenes.push_back(kitchen);
  TakeInfo take("asset-a");
  take.sceneID = "scene-1";
  // The circle, its time and the suggestion are set so that call 1 can show the difference between
  // a field left out, which is kept, and one given as empty, which is cleared.
  take.circled = true;
  take.circledAt = 5;
  take.suggestion = "best light";
  dailies.takes["asset-a"] = take;
  f.storeDailies(dailies);

  JSONValue answers = f.call({
      // 0: a new scene and a take placed in it by number in the same call.
      call("korvessan_log_dailies",
           {{"scenes", {{{"number", 2}, {"title", "Roof"}, {"setups", {{{"code", "2A"}, {"description", "wide"}}}}}}},
            {"takes", {{{"assetID", "asset-b"}, {"sceneNumber", 2}, {"code", "T1"}, {"caption", "roof wide"}}}}}),
      // 1: a scene without setups keeps them; an empty suggestion clears it; the circle stays.
      call("korvessan_log_dailies", {{"scenes", {{{"number", 1}, {"title", "Kitchen at night"}}}},
                                     {"takes", {{{"assetID", "asset-a"}, {"suggestion", ""}, {"flags", {"soft"}}}}}}),
      // 2: an id wins over a number.
      call(
          "korvessan_log_dailies",
          {{"takes", {{{"assetID", "asset-b"}, {"sceneID", "scene-1"}, {"sceneNumber", 2}, {"guessSceneNumber", 2}}}}}),
      // 3: two inputs for one take: only the second one's changes.
      call("korvessan_log_dailies", {{"takes",
                                      {{{"assetID", "asset-b"}, {"caption", "first"}, {"code", "X"}},
                                       {{"assetID", "asset-b"}, {"flags", {"late"}}}}}}),
      // 4: an empty setup list clears them.
      call("korvessan_log_dailies",
           {{"scenes", {{{"id", "scene-1"}, {"number", 1}, {"title", "Kitchen"}, {"setups", JSONValue::array()}}}}}),
      // 5: nothing given.
      call("korvessan_log_dailies"),
      // Refusals, each storing nothing.
      call("korvessan_log_dailies",
           {{"takes",
             {{{"assetID", "asset-a"}, {"caption", "lost"}}, {{"assetID", "asset-b"}, {"guessSceneNumber", 9}}}}}),
      call("korvessan_log_dailies", {{"takes", {{{"assetID", "asset-a"}, {"sceneID", "scene-x"}}}}}),
      call("korvessan_log_dailies", {{"takes", {{{"assetID", "asset-a"}, {"sceneNumber", 7}}}}}),
      call("korvessan_log_dailies",
           {{"scenes", {{{"number", 3}, {"title", "Hall"}}}}, {"takes", {{{"assetID", "asset-zzz"}}}}}),
      call("korvessan_log_dailies", {{"scenes", {{{"title", "No number"}}}}}),
  });
  ASSERT_EQ(answers.size(), 11u);
  // These stop the test on a refusal, because a refused answer has none of the scenes and takes
  // that are read below.
  for (size_t i = 0; i < 6; ++i) ASSERT_FALSE(answers[i]["isError"]) << i << answers[i];

  const JSONValue& first = answers[0]["value"];
  ASSERT_EQ(first["scenes"].size(), 2u);
  // The tool makes up the id of a new scene, so only its prefix can be checked. The id is kept to
  // compare with the takes that were placed by number.
  std::string roofID = first["scenes"][1]["id"];
  EXPECT_EQ(roofID.rfind("scene-", 0), 0u);
  EXPECT_EQ(first["scenes"][1]["title"], "Roof");
  // Scene 2 didn't exist before this call, so the scenes have to be added before the numbers in
  // takes are looked up.
  EXPECT_EQ(first["takes"]["asset-b"]["sceneID"], roofID);
  EXPECT_EQ(first["takes"]["asset-b"]["code"], "T1");
  EXPECT_EQ(first["takes"]["asset-b"]["caption"], "roof wide");

  const JSONValue& second = answers[1]["value"];
  // Call 1 gave the number 1 and no id. The scene with that number is updated and keeps its id,
  // instead of a second scene 1 being added.
  EXPECT_EQ(second["scenes"][0]["id"], "scene-1");
  EXPECT_EQ(second["scenes"][0]["title"], "Kitchen at night");
  EXPECT_EQ(second["scenes"][0]["setups"], JSONValue::array({{{"code", "1A"}, {"description", "wide"}}}));
  EXPECT_EQ(second["takes"]["asset-a"]["circled"], true);
  EXPECT_EQ(second["takes"]["asset-a"]["circledAt"], 5);
  EXPECT_FALSE(second["takes"]["asset-a"].contains("suggestion"));
  EXPECT_EQ(second["takes"]["asset-a"]["flags"], JSONValue::array({"soft"}));
  EXPECT_EQ(second["takes"]["asset-a"]["sceneID"], "scene-1");

  // Number 2 would have meant Roof, so finding scene-1 here shows that the id was used.
  EXPECT_EQ(answers[2]["value"]["takes"]["asset-b"]["sceneID"], "scene-1");
  // A guess is stored beside the real placement as the scene's id, looked up from number 2, and
  // doesn't move the take.
  EXPECT_EQ(answers[2]["value"]["takes"]["asset-b"]["guessSceneID"], roofID);

  // Both inputs start from the take as it was before the call, and the later one replaces the
  // earlier. So "first" and "X" are gone, while "roof wide" and "T1" from call 0 remain beside the
  // new flag.
  const JSONValue& fourth = answers[3]["value"]["takes"]["asset-b"];
  EXPECT_EQ(fourth["caption"], "roof wide");
  EXPECT_EQ(fourth["code"], "T1");
  EXPECT_EQ(fourth["flags"], JSONValue::array({"late"}));

  EXPECT_EQ(answers[4]["value"]["scenes"][0]["setups"], JSONValue::array());
  // Nothing given changes nothing but the time of logging.
  JSONValue fifth = answers[4]["value"], sixth = answers[5]["value"];
  // Both values are copies, so erasing the time here leaves answers[5] complete for the last check
  // of the test.
  fifth.erase("updatedAt");
  sixth.erase("updatedAt");
  EXPECT_EQ(sixth, fifth);

  // An unknown number fails the call even when it is only a guess, and with it the caption "lost"
  // given for asset-a in the same call.
  EXPECT_EQ(answers[6], refusal("scene_not_found", "Scene 9 isn't logged."));
  EXPECT_EQ(answers[7], refusal("scene_not_found", "Scene scene-x isn't logged."));
  EXPECT_EQ(answers[8], refusal("scene_not_found", "Scene 7 isn't logged."));
  // This call also gave a valid new scene, Hall. The last check shows that it was not kept once
  // the take was refused.
  EXPECT_EQ(answers[9], refusal("asset_not_found", "Take asset-zzz is not footage in this film."));
  EXPECT_EQ(answers[10]["value"]["code"], "invalid_arguments");
  // Here updatedAt is compared as well, so the five refused calls must have changed neither the
  // dailies nor the time of logging.
  EXPECT_EQ(encode(f.store->dailies().dailies()), answers[5]["value"]);
}

}  // namespace
}  // namespace korvessan::testing
