// The Deliver sheet's warnings (the finishing items, the sound sentence, the
// framing line and the progress line), what a preview sheet reads when it
// shows, and the folder menu with its panel, over preview films.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/finish/DeliverSheet.hpp"
#include "app/rooms/finish/DeliverSheetView.hpp"
#include "app/rooms/finish/FinishFixtures.hpp"
#include "app/rooms/finish/FinishRoom.hpp"
#include "core/store/EditorRun.hpp"
#include "editor/runs/EditorRunsModel.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// Compared as a whole sentence, so the curly apostrophe counts as well.
const std::string peak =
    "The loudest moment is too loud and can crackle on some players. You can deliver, but don’t publish yet.";

// The peak is looked at first, then the loudness against its target, and "says" speaks only when
// neither of them does. The first that applies gives the whole text, so a peak that is too high
// hides a loudness that is off.
TEST(DeliverWarnings, TheSoundSentenceByPeakLoudnessAndSays) {
  AppPlaces places;
  struct Case {
    const char* name;
    JSONValue loudness;
    std::string words;
  };
  // A peak may pass the ceiling by a tenth: with −1, a peak of −0.9 is let through and −0.85 is
  // not, and a missing ceiling counts as −1. Only a loudness below the target is "quieter", so −14
  // against −14 reads as louder. Numbers are rounded to one decimal, dropped when whole: −19.24
  // shows as −19.2. A "says" that isn't text is ignored.
  const std::vector<Case> cases = {
      {"peak over the ceiling", {{"truePeakDBTP", -0.5}, {"ceiling", -1}, {"integratedLUFS", -14}}, peak},
      {"peak at the limit, loudness follows",
       {{"truePeakDBTP", -0.9}, {"ceiling", -1}, {"integratedLUFS", -18}, {"target", -14}},
       "The sound is quieter than your −14 LUFS target (it’s −18 LUFS now). You can deliver, but it won’t play at "
       "the level you chose."},
      {"no ceiling, just over", {{"truePeakDBTP", -0.85}}, peak},
      {"no ceiling, at the limit", {{"truePeakDBTP", -0.9}, {"says", "Fine."}}, "Fine."},
      {"equal is louder",
       {{"integratedLUFS", -14}, {"target", -14}},
       "The sound is louder than your −14 LUFS target (it’s −14 LUFS now). You can deliver, but it won’t play at "
       "the level you chose."},
      {"a fraction",
       {{"integratedLUFS", -19.24}, {"target", -16}},
       "The sound is quieter than your −16 LUFS target (it’s −19.2 LUFS now). You can deliver, but it won’t play "
       "at the level you chose."},
      {"says alone", {{"says", "There’s no sound in the cut."}}, "There’s no sound in the cut."},
      {"nothing", JSONValue::object(), ""},
      {"says of another type", {{"says", 3}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DeliverSheet::soundWords(c.loudness), c.words);
  }
  // Without a target the shared one (−14 unless set) speaks.
  EXPECT_NE(
      DeliverSheet::soundWords(JSONValue{{"integratedLUFS", -20}}).find(" than your −14 LUFS target (it’s −20 LUFS"),
      std::string::npos);
}

// One sheet is kept through the whole test while the film and the sheet's fields change under it.
// Each call of warnings() works the lines out afresh, so `w` has to be fetched again after every
// change.
TEST(DeliverWarnings, TheFiveEntriesAppearUnderTheirConditions) {
  AppPlaces places;
  auto film = FinishFixtures::finishing();
  DeliverSheet sheet(*film);
  // The sample list: music licences blocked, the sound mix being worked on.
  auto w = sheet.warnings();
  EXPECT_EQ(w.blocked, "Still open: Music licenses. You can deliver, but don’t publish yet.");
  EXPECT_EQ(w.editor, "The editor is still on sound mix. These files use it as it is now.");
  EXPECT_FALSE(w.sound);
  EXPECT_EQ(w.framing, "");
  EXPECT_EQ(w.progress, "");

  // This is a copy. The sheet sees the new item states only once setDirecting puts it back.
  DirectingState state = film->directing();
  for (auto& item : *state.finishing) {
    if (item.id == "color") item.state = "blocked";
    if (item.id == "captions") item.state = "working";
  }
  film->state().setDirecting(state);
  w = sheet.warnings();
  // Blocked items keep their capitals and are joined with commas, while the editor's items are
  // written in lower case and joined with "and".
  EXPECT_EQ(w.blocked, "Still open: Color, Music licenses. You can deliver, but don’t publish yet.");
  EXPECT_EQ(w.editor, "The editor is still on sound mix and captions. These files use it as it is now.");

  // Builds n findings that say "Finding 1.", "Finding 2." and so on, so the expected line shows
  // which ones were quoted.
  auto framing = [](int n) {
    JSONValue list = JSONValue::array();
    for (int i = 1; i <= n; ++i)
      list.push_back(JSONValue{{"kind", "faceLost"}, {"says", "Finding " + std::to_string(i) + "."}});
    return list;
  };
  struct Case {
    const char* name;
    JSONValue check;
    bool sound;
    std::string setTo, framing;
  };
  // The sound box needs "ready" to be there and to be the boolean false. A missing value or the
  // text "no" leaves it away. Without a target the button offers −14. The framing line quotes two
  // findings and counts the rest, so five give two sentences and "And 3 more."
  const std::vector<Case> cases = {
      {"ready mix", {{"loudness", {{"ready", true}, {"integratedLUFS", -30}}}}, false, "", ""},
      {"ready missing", {{"loudness", {{"integratedLUFS", -30}}}}, false, "", ""},
      {"ready not a bool", {{"loudness", {{"ready", "no"}}}}, false, "", ""},
      {"not ready", {{"loudness", {{"ready", false}, {"target", -16}}}}, true, "Set to −16 LUFS", ""},
      {"no target", {{"loudness", {{"ready", false}}}}, true, "Set to −14 LUFS", ""},
      {"one finding", {{"framing", framing(1)}}, false, "", "Look before you publish: Finding 1."},
      {"five findings",
       {{"framing", framing(5)}},
       false,
       "",
       "Look before you publish: Finding 1. Finding 2. And 3 more."},
      {"no findings", {{"framing", JSONValue::array()}}, false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the whole answer, so a case without loudness can't show the sound box of the one
    // before.
    sheet.check = c.check;
    w = sheet.warnings();
    EXPECT_EQ(w.sound, c.sound);
    EXPECT_EQ(w.setTo, c.setTo);
    EXPECT_EQ(w.framing, c.framing);
  }
  sheet.checking = true;
  EXPECT_EQ(sheet.warnings().progress, "Checking the sound and the framing…");
  // Both flags are set now, and setting the mix takes the place of checking in the one progress
  // line.
  sheet.leveling = true;
  EXPECT_EQ(sheet.warnings().progress, "Setting the mix…");
  // A failed check clears the answer: no sound box, no framing line.
  sheet.check.reset();
  w = sheet.warnings();
  EXPECT_FALSE(w.sound);
  EXPECT_EQ(w.framing, "");

  // Captions: none found unticks them; some leave the choice as it was.
  sheet.chosen = {"master", "captions"};
  sheet.takeCaptions(3, std::string("en"), 300);
  EXPECT_TRUE(sheet.chosen.count("captions"));
  sheet.chosen.erase("captions");
  // A second reading that finds words must not tick captions again once the user has unticked
  // them.
  sheet.takeCaptions(3, std::string("en"), 300);
  EXPECT_FALSE(sheet.chosen.count("captions"));
  sheet.chosen.insert("captions");
  // No words found takes captions out even though they were ticked just above.
  sheet.takeCaptions(0, std::nullopt, 0);
  EXPECT_FALSE(sheet.chosen.count("captions"));
}

TEST(DeliverWarnings, APreviewSheetReadsTheSampleCaptionsAndCheckWithoutTools) {
  AppPlaces places;
  const auto frames = FinishFixtures::frames();
  // The checks scene sets the sample check; the plain scene clears it again.
  auto checks = frames.at("37-export-checks")();
  ASSERT_TRUE(DeliveredPreview::check().has_value());
  // The scene hands its film over as a plain QObject. The cast gives null for an object of another
  // type, which the next line catches before the film is used.
  auto* film = qobject_cast<FilmModel*>(checks.properties["film"].value<QObject*>());
  ASSERT_NE(film, nullptr);
  DeliverSheetView view;
  view.setFilmObject(film);
  // For a preview film the captions and the check are in place as soon as this returns, so nothing
  // has to be waited for.
  view.appear();
  auto w = view.warnings();
  EXPECT_TRUE(w["sound"].toBool());
  EXPECT_EQ(w["setTo"].toString(), "Set to −14 LUFS");
  EXPECT_EQ(w["soundWords"].toString(),
            "The sound is quieter than your −14 LUFS target (it’s −19.2 LUFS now). You can deliver, but it won’t "
            "play at the level you chose.");
  EXPECT_EQ(w["framing"].toString(),
            "Look before you publish: At 0:42 the frame loses the face in 2C Take 3: the crop leaves it out.");
  EXPECT_EQ(view.state()->captions->count, 41);
  EXPECT_EQ(view.state()->captions->bytes, 8'200);
  EXPECT_EQ(view.state()->captions->language, std::optional<std::string>("en-US"));

  auto plain = frames.at("37-export")();
  EXPECT_FALSE(DeliveredPreview::check().has_value());
  DeliverSheetView second;
  second.setFilmObject(plain.properties["film"].value<QObject*>());
  second.appear();
  // The new sheet reads the shared check after it was cleared, so neither the sound box nor the
  // framing line is left over from the first.
  EXPECT_FALSE(second.warnings()["sound"].toBool());
  EXPECT_EQ(second.warnings()["framing"].toString(), "");
}

TEST(DeliverWarnings, TheFolderMenuListsTheDefaultOnceAndThePanelOpensInTheParent) {
  AppPlaces places;
  auto film = FinishFixtures::finishing();
  FakePlatform platform;
  film->platform = &platform;
  DeliverSheetView view;
  view.setFilmObject(film.get());
  const fs::path defaultFolder = DeliveryFormat::defaultFolder("Launch film");
  // The folder in use is the default one and nothing has been remembered, so the menu has a single
  // entry.
  ASSERT_EQ(view.folderTitles().size(), 1);
  EXPECT_EQ(view.folderTitles()[0].toStdString(), DeliveryFormat::folderLabel(defaultFolder));

  // No answer has been set on the fake platform yet, so this panel ends as cancelled.
  view.chooseFolder();
  ASSERT_EQ(platform.panels.size(), 1u);
  EXPECT_EQ(platform.panels[0].title, "Deliver to");
  EXPECT_EQ(platform.panels[0].acceptLabel, "Choose");
  EXPECT_EQ(platform.panels[0].mode, PanelRequest::Mode::openFolder);
  EXPECT_EQ(platform.panels[0].folder, defaultFolder.parent_path());
  EXPECT_EQ(view.folderPath().toStdString(), defaultFolder.string());  // cancelled: unchanged

  platform.chosen = places.root / "Elsewhere";
  view.chooseFolder();
  EXPECT_EQ(view.folderPath().toStdString(), (places.root / "Elsewhere").string());
  // When the second panel opened, the folder was still the default one, so it starts in the same
  // parent as the first.
  EXPECT_EQ(platform.panels[1].folder, defaultFolder.parent_path());
  view.pickFolder(0);
  EXPECT_EQ(view.folderPath().toStdString(), defaultFolder.string());
  // An index past the end of the menu changes nothing.
  view.pickFolder(7);
  EXPECT_EQ(view.folderPath().toStdString(), defaultFolder.string());
}

// The editor line follows the film's last finishing run: one that ended
// failed or stopped left its items "working", and the line says it stopped.
TEST(DeliverWarnings, TheEditorLineSaysTheEditorStoppedAfterAFinishingRunThatDidNotEnd) {
  AppPlaces places;
  auto film = FinishFixtures::finishing();
  DeliverSheet sheet(*film);
  using S = EditorRunState;
  // The cases differ only in id, job and state; the remaining fields are the same for every run.
  auto run = [](const char* id, EditorJob job, S state) {
    return EditorRun(id, job, state, "claudeCode", "", std::nullopt, std::nullopt, std::nullopt, 1);
  };
  const std::string still = "The editor is still on sound mix. These files use it as it is now.";
  const std::string stopped = "The editor stopped before finishing sound mix. These files use it as it is now.";
  struct Case {
    const char* name;
    std::vector<EditorRun> runs;
    std::string line;
  };
  // The last finishing run decides. A failed one followed by a queued one reads as still at work,
  // and a failed turnover run is passed over even when it comes later.
  const std::vector<Case> cases = {
      {"no run", {}, still},
      {"working", {run("a", EditorJob::finish, S::working)}, still},
      {"failed", {run("a", EditorJob::finish, S::failed)}, stopped},
      {"stopped", {run("a", EditorJob::finish, S::stopped)}, stopped},
      {"failed, then queued again",
       {run("a", EditorJob::finish, S::failed), run("b", EditorJob::finish, S::queued)},
       still},
      {"a later turnover run failed",
       {run("a", EditorJob::finish, S::working), run("b", EditorJob::turnover, S::failed)},
       still},
  };
  for (const Case& c : cases) {
    // Replaces the whole list of runs. The sheet was made before it, so the line must follow the
    // film's runs at each call.
    film->runs().setRuns(c.runs);
    EXPECT_EQ(sheet.warnings().editor, c.line) << c.name;
  }
}

}  // namespace
}  // namespace korvessan
