// The settings' who-edits group and conflict row over the application's
// preferences, with the programs in preview.

#include "app/AppTestSupport.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/EditorConnection.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/rooms/films/StartFixtures.hpp"
#include "app/rooms/runs/RunsFixtures.hpp"
#include "app/rooms/runs/WhoEditsModel.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Keeps the order of the options, so the tests can compare the offered list as a whole. An option
// without a "value" entry would come out as an empty string.
std::vector<std::string> values(const QVariantList& options) {
  std::vector<std::string> out;
  for (const auto& o : options) out.push_back(o.toMap().value("value").toString().toStdString());
  return out;
}

}  // namespace

TEST(WhoEditsModel, ChoosingWithoutAFilmWritesTheApplicationsChoice) {
  AppPlaces places;
  RunsFixtures::previewPrograms(true, true, false);
  WhoEditsModel who;
  EXPECT_EQ(who.runsOn(), "claudeCode");
  // Claude Code isn't installed any more, yet stays offered before the own session.
  EXPECT_EQ(values(who.choices()), (std::vector<std::string>{"claudeCode", "yourOwn"}));
  EXPECT_EQ(who.status().value("text").toString(), "Not installed. Install it, then come back.");
  // With no film set, the choice goes to the application. claudeCode then drops out of the offers:
  // while not installed it was listed only because it was the current choice.
  who.choose("yourOwn");
  EXPECT_EQ(who.runsOn(), "yourOwn");
  EXPECT_EQ(values(who.choices()), (std::vector<std::string>{"yourOwn"}));
  EXPECT_EQ(who.status().value("kind").toString(), "ownSession");
  who.setAsksFirst(true);
  EXPECT_TRUE(who.asksFirst());
}

TEST(WhoEditsModel, AnOpenFilmsChoiceIsTheOneShownAndChanged) {
  AppPlaces places;
  RunsFixtures::previewPrograms(true, true, true);
  auto film = StartFixtures::newFilm();
  // Set on the film before the model gets it, so the "codex" read below can only come from the
  // film. From setFilm on, choose() writes to the film too, as the gemini lines check.
  film->runs().setChoice(EditorRunsOn::codex);
  WhoEditsModel who;
  who.setFilm(film.get());
  EXPECT_EQ(who.runsOn(), "codex");
  EXPECT_EQ(who.status().value("text").toString().toStdString(), "Codex 0.164.0");
  EXPECT_TRUE(who.status().value("checkAgain").toBool());
  who.choose("gemini");
  EXPECT_EQ(film->runs().choice(), EditorRunsOn::gemini);
  EXPECT_EQ(who.status().value("text").toString().toStdString(), "Gemini CLI 1.2.0 · signed in");
}

TEST(WhoEditsModel, TheConflictOrderIsRepairedMovedAndRestored) {
  AppPlaces places;
  WhoEditsModel order;
  EXPECT_TRUE(order.conflictIsDefault());
  EXPECT_EQ(order.conflictSummary().toStdString(), "Feeling › Story › Pace › Picture › Sound");
  // Three flaws in one text: a repeated kind, an unknown one and missing ones. The second story
  // and tempo are dropped, then the kinds not named follow in their default order: feeling, pace,
  // picture, sound.
  AppPreferences::set("conflictOrder", SettingsStore::Value(std::string("story,story,tempo")));
  EXPECT_EQ(order.conflictSummary().toStdString(), "Story › Feeling › Pace › Picture › Sound");
  EXPECT_FALSE(order.conflictIsDefault());
  // Shown repaired, the stored text changes only when the director moves one.
  EXPECT_EQ(AppPreferences::text("conflictOrder"), "story,story,tempo");
  // The positions count in the repaired order, not in the stored text. Sound goes from 4 to 0, and
  // the whole repaired list of five is written, which is when tempo leaves the store.
  order.moveConflictKind(4, 0);
  EXPECT_EQ(AppPreferences::text("conflictOrder"), "sound,story,feeling,pace,picture");
  // Position 9 lies beyond the last kind, 4, so the move is ignored rather than clamped to the
  // end.
  order.moveConflictKind(0, 9);
  EXPECT_EQ(AppPreferences::text("conflictOrder"), "sound,story,feeling,pace,picture");
  // Restoring writes the default order out in full; the key is not left empty.
  order.restoreConflictOrder();
  EXPECT_EQ(AppPreferences::text("conflictOrder"), "feeling,story,pace,picture,sound");
  EXPECT_TRUE(order.conflictIsDefault());
}

TEST(WhoEditsModel, TheInstallCommandIsCopiedWithNoFilmOpenToo) {
  AppPlaces places;
  RunsFixtures::previewPrograms(true, true, false);
  FakePlatform desktop;
  EditorConnection::setDesktop(&desktop);
  {
    WhoEditsModel who;
    ASSERT_EQ(who.status().value("kind").toString(), "notInstalled");
    who.copyInstallCommand();
  }
  EditorConnection::setDesktop(nullptr);
  // Stops the test here if nothing was copied, since back() on an empty container is undefined.
  ASSERT_FALSE(desktop.clipboard.empty()) << "nothing was copied without a film";
  EXPECT_NE(desktop.clipboard.back().find("claude"), std::string::npos) << desktop.clipboard.back();
}
