// The "Who’s editing?" sheet's model over a new film, with the agent
// programs in the application's preview state: the cards, the sign-in step,
// what confirming and dismissing store, and the own-session page.

#include "app/AppTestSupport.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/films/StartFixtures.hpp"
#include "app/rooms/runs/EditorSetupModel.hpp"
#include "app/rooms/runs/RunsFixtures.hpp"
#include "editor/jobs/EditorJobs.hpp"
#include "editor/runs/OwnSessionCommands.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// One card of the sheet as plain values, so that the tests can compare strings and flags directly.
// A key missing from the model's map reads as an empty string or false.
struct Card {
  std::string program, status;
  bool installed, selected, alertDot;
  std::string installCommand;
};

// Keeps the model's order, which the tests rely on when they index the cards: Claude Code, Codex,
// then Gemini.
std::vector<Card> cardsOf(const EditorSetupModel& setup) {
  std::vector<Card> out;
  for (const auto& v : setup.cards()) {
    const auto m = v.toMap();
    out.push_back({m.value("program").toString().toStdString(), m.value("status").toString().toStdString(),
                   m.value("installed").toBool(), m.value("selected").toBool(), m.value("alertDot").toBool(),
                   m.value("installCommand").toString().toStdString()});
  }
  return out;
}

// Tells three cases apart: nothing stored gives no value, stored text gives that text, and a
// stored value of another type gives "?", which matches none of the expected words and so fails
// the comparison instead of passing for unset.
std::optional<std::string> stored(std::string_view key) {
  const auto v = EditorSetup::value(applicationEditorPrograms(), key);
  if (!v) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&*v)) return *text;
  return std::string("?");
}

}  // namespace

// With no program found the sheet can only offer installing and checking again. Picking and
// confirming must both leave the film as it was.
TEST(EditorSetupModel, NothingFoundShowsEveryInstallCommandAndConfirmingStoresNothing) {
  RunsFixtures::previewPrograms(false, true, false);
  auto film = StartFixtures::newFilm();
  film->state().setSheet(ActiveSheet::editorSetup);
  EditorSetupModel setup;
  setup.setFilm(film.get());
  const auto cards = cardsOf(setup);
  // Stops the test here if a card is missing, since the lines below index the list.
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].program, "claudeCode");
  EXPECT_EQ(cards[1].installCommand, "npm install -g @openai/codex");
  EXPECT_EQ(cards[2].installCommand, "npm install -g @google/gemini-cli");
  // Searching backwards from position 0 can only match at the start, so this checks the beginning
  // of the command and leaves the rest open.
  EXPECT_EQ(cards[0].installCommand.rfind("curl -fsSL https://", 0), 0u);
  for (const auto& c : cards) {
    EXPECT_FALSE(c.installed);
    EXPECT_FALSE(c.selected);
    EXPECT_EQ(c.status, "Not installed");
  }
  EXPECT_EQ(setup.primaryTitle(), "Check again");
  EXPECT_EQ(setup.explanation().toStdString(),
            "The editor is a coding agent on this computer, and Korvessan found none. Install one of these, sign in, "
            "then check again.");
  EXPECT_EQ(setup.signInStep().value("kind").toString(), "");
  // A program that isn't installed can't be picked, so the choice stays where it was.
  setup.pick("codex");
  EXPECT_EQ(setup.choice(), "claudeCode");
  // The main button reads "Check again" in this state. Confirming therefore stores no choice and
  // leaves the sheet open.
  setup.confirm();
  EXPECT_FALSE(film->runs().choice().has_value());
  EXPECT_EQ(film->sheet(), ActiveSheet::editorSetup);
}

// Follows the sheet from its first state through a failed sign-in check and a new pick to
// confirming, with all three programs found.
TEST(EditorSetupModel, FoundProgramsTellTheirSignInAndConfirmingStoresTheChoice) {
  RunsFixtures::previewPrograms(false, false, true);
  auto film = StartFixtures::newFilm();
  film->state().setSheet(ActiveSheet::editorSetup);
  EditorSetupModel setup;
  setup.setFilm(film.get());
  // The first choice is Claude Code even though it isn't signed in; a missing sign-in brings an
  // alert dot and a step, but doesn't move the choice to another program.
  EXPECT_EQ(setup.choice(), "claudeCode");
  EXPECT_EQ(setup.primaryTitle(), "Use Claude Code");
  const auto cards = cardsOf(setup);
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0].status, "Found · 2.4.1 · not signed in");
  EXPECT_TRUE(cards[0].alertDot);
  EXPECT_TRUE(cards[0].selected);
  // Codex's status ends after the version, with nothing said about signing in, and that alone must
  // not raise the alert dot.
  EXPECT_EQ(cards[1].status, "Found · 0.164.0");
  EXPECT_FALSE(cards[1].alertDot);
  EXPECT_EQ(cards[2].status, "Found · 1.2.0 · signed in");
  const auto step = setup.signInStep();
  EXPECT_EQ(step.value("kind").toString(), "signIn");
  EXPECT_EQ(step.value("text").toString().toStdString(), "Open a terminal, run claude, and sign in.");

  // A reason the check couldn't be made takes the step's place.
  applicationEditorPrograms().couldNotCheck[EditorProgram::claudeCode] = "the network is down";
  EXPECT_EQ(setup.signInStep().value("kind").toString(), "reason");
  EXPECT_EQ(setup.signInStep().value("text").toString().toStdString(),
            "Korvessan couldn’t check the sign-in: the network is down. You can start anyway.");
  // The application's programs are shared state that outlives this model, so the reason is taken
  // out again before the test goes on.
  applicationEditorPrograms().couldNotCheck.clear();

  setup.pick("gemini");
  EXPECT_EQ(setup.primaryTitle(), "Use Gemini CLI");
  EXPECT_EQ(setup.signInStep().value("kind").toString(), "");
  setup.setAsksFirst(true);
  // Index 3 is stored as "best"; the next test stores index 0 as "fastest".
  setup.setQualityIndex(3);
  EXPECT_EQ(setup.qualityDetail().toStdString(),
            "The editor takes its time on everything, and made shots use the best versions. Slower, and spends more.");
  // Confirming writes everything at once: the program, how work starts and the quality. Then it
  // closes the sheet.
  setup.confirm();
  EXPECT_EQ(film->runs().choice(), EditorRunsOn::gemini);
  EXPECT_EQ(stored("editorRunsOn"), "gemini");
  EXPECT_EQ(stored("editorStartWork"), "askFirst");
  EXPECT_EQ(stored("filmQuality"), "best");
  EXPECT_FALSE(film->sheet().has_value());
}

// Leaving the sheet in two ways: dismissing drops the picked program but keeps the quality, while
// done() on the own-session page counts as a choice and is stored as one.
TEST(EditorSetupModel, DismissingKeepsOnlyTheQualityAndDoneChoosesTheOwnSession) {
  RunsFixtures::previewPrograms(false, true, true);
  auto film = StartFixtures::newFilm();
  film->state().setSheet(ActiveSheet::editorSetup);
  EditorSetupModel setup;
  setup.setFilm(film.get());
  setup.pick("codex");
  setup.setQualityIndex(0);
  setup.dismiss();
  EXPECT_FALSE(film->sheet().has_value());
  EXPECT_FALSE(film->runs().choice().has_value());
  EXPECT_EQ(stored("filmQuality"), "fastest");
  // Nothing was confirmed, so the way work starts must read as never stored, and not as some
  // default value.
  EXPECT_FALSE(stored("editorStartWork").has_value());

  film->state().setSheet(ActiveSheet::editorSetup);
  // A second model takes the place of reopening the sheet, so nothing picked in the dismissed one
  // is carried along.
  EditorSetupModel again;
  again.setFilm(film.get());
  again.setOwnSession(true);
  again.done();
  EXPECT_EQ(film->runs().choice(), EditorRunsOn::yourOwn);
  EXPECT_FALSE(film->sheet().has_value());
}

// Checks the page's commands twice in the same folder, first without the companion program and
// then with it, and expects the page to follow the change without a new model.
TEST(EditorSetupModel, TheOwnSessionPageNamesTheCompanionBesideTheApplication) {
  AppPlaces places;
  ScopedEnv home("HOME", places.root.path().string());
  // The space and the dollar sign would be split or expanded by a shell if left bare, so the
  // expected command has the whole path in single quotes.
  const auto folder = places.root / "weird $dir";
  std::filesystem::create_directories(folder);
  // executableFolder() returns a reference to a setting that outlasts this test, so the old value
  // is kept for putting back at the end.
  const auto saved = EditorSetupModel::executableFolder();
  EditorSetupModel::executableFolder() = folder;
  EditorSetupModel setup;
  // No companion where the editor's runs look (this test's own folder, the
  // home folder made here), so the page names the one beside the application.
  ASSERT_FALSE(EditorJobs::helperPath().has_value());
  {
    // While the companion isn't there, the page first tells how to build it with make, then gives
    // Claude Code's command with the path it will have. A note goes with them.
    EXPECT_EQ(setup.ownCommands(),
              (QStringList{"make", QString::fromStdString(OwnSessionCommands::claudeCommand(folder / "korvessan"))}));
    EXPECT_EQ(setup.ownCommands()[1].toStdString(),
              "claude mcp add korvessan -- '" + (folder / "korvessan").string() + "' mcp");
    EXPECT_NE(setup.ownNote(), "");
    EXPECT_EQ(setup.ownIntro().toStdString(),
              "Install Korvessan’s tools for Claude Code or Codex, then ask your editor to open this film.");
  }
  { std::ofstream(folder / "korvessan") << "#!/bin/sh\n"; }
  ::chmod((folder / "korvessan").c_str(), 0755);
  const auto now = folder / "korvessan";
  // Now that the file exists and can be run, the make step and the note go away, and Codex's
  // command joins Claude Code's.
  EXPECT_EQ(setup.ownCommands(), (QStringList{QString::fromStdString(OwnSessionCommands::claudeCommand(now)),
                                              QString::fromStdString(OwnSessionCommands::codexCommand(now))}));
  EXPECT_EQ(setup.ownNote(), "");
  EditorSetupModel::executableFolder() = saved;
}
