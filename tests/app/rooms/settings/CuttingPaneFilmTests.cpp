// The Cutting pane's words about the open film, on films in a temp folder:
// no kept cut says nothing of Play changes and leaves the frame rate open;
// a kept cut whose answers changed the picture says how long the reel runs,
// and says it again as the handles' stepper changes their length.
#include "app/AppTestSupport.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/settings/CuttingPaneModel.hpp"
#include "core/directing/AnswerInput.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/store/TurnoverStore.hpp"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace korvessan::testing {
namespace {

class CuttingPaneFilm : public DirectingFixture {
protected:
  AppPlaces places;
  UndoManager undo;
};

TEST_F(CuttingPaneFilm, TheHandlesDetailFollowsTheLastKeptCutsChanges) {
  AppPreferences::set("handleSeconds", 1.0);
  const std::string shortSentence = "Untouched picture shown before and after each change.";
  {
    FilmModel film{std::filesystem::path(folder())};
    film.setUndoManager(&undo);
    EXPECT_EQ(CuttingPaneModel::handlesDetail(&film), shortSentence) << "no kept cut";
  }
  // Two answers at 2–3 s and 8–9 s: with 1 s handles, 3 s each.
  std::vector<std::string> ids;
  for (const char* text : {"Tighter", "Warmer"}) ids.push_back(note(text).id);
  auto turnover = store->turnovers().turnOver(ids, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
  store->turnovers().completeTurnover(
      turnover.id, std::nullopt, std::nullopt,
      {AnswerInput(ids[0], "Cut.", std::nullopt, 2.0, 3.0), AnswerInput(ids[1], "Warmed.", std::nullopt, 8.0, 9.0)});
  FilmModel film{std::filesystem::path(folder())};
  film.setUndoManager(&undo);
  ASSERT_FALSE(film.cuts().empty());
  EXPECT_EQ(CuttingPaneModel::handlesDetail(&film),
            "Untouched picture shown before and after each change. Play changes runs 0:06.");
}

// The pane draws the detail again whenever the handles change: the reel it
// names is widened by them.
TEST_F(CuttingPaneFilm, TheHandlesDetailFollowsTheHandlesAsTheyChange) {
  AppPreferences::set("handleSeconds", 1.0);
  // Three answers at 2–3 s, 8–9 s and 14–15 s of the 20-second cut.
  std::vector<std::string> ids;
  for (const char* text : {"Tighter", "Warmer", "Louder"}) ids.push_back(note(text).id);
  auto turnover = store->turnovers().turnOver(ids, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
  store->turnovers().completeTurnover(
      turnover.id, std::nullopt, std::nullopt,
      {AnswerInput(ids[0], "Cut.", std::nullopt, 2.0, 3.0), AnswerInput(ids[1], "Warmed.", std::nullopt, 8.0, 9.0),
       AnswerInput(ids[2], "Louder.", std::nullopt, 14.0, 15.0)});
  store.reset();
  FakePlatform platform;
  AppModel app(platform, {"korvessan-app"});
  CuttingPaneModel pane;
  pane.setApp(&app);
  app.open(folder());
  ASSERT_NE(app.film(), nullptr);
  ASSERT_TRUE(pane.assemblyExists());
  const std::string sentence = "Untouched picture shown before and after each change. Play changes runs ";
  // With 1 s handles the reel plays 1–4, 7–10 and 13–16.
  ASSERT_EQ(pane.handlesDetailText().toStdString(), sentence + "0:09.");

  struct Case {
    double handles;
    const char* runs;
  };
  // Each change widened by the handle on both sides, never before the cut's
  // start; at 3 s they meet and play as one, 0–18.
  const Case cases[] = {{2.0, "0:15."}, {0.0, "0:03."}, {3.0, "0:18."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handles);
    QSignalSpy told(&pane, &CuttingPaneModel::changed);
    AppPreferences::set("handleSeconds", c.handles);
    EXPECT_GE(told.count(), 1) << "the row kept the detail of the handles before";
    EXPECT_EQ(pane.handlesDetailText().toStdString(), sentence + c.runs);
  }
  AppPreferences::remove("handleSeconds");
}

TEST(CuttingPaneShared, TheSharedChoicesFallBackToTheTableAlsoForAValueOfAnotherKind) {
  TestFolder folder;
  const auto before = SharedSettings::defaults();
  SharedSettings::setDefaults(std::make_shared<SettingsStore>(folder / "shared.json"));
  CuttingPaneModel pane;
  struct Case {
    const char* what;
    std::optional<SettingsStore::Value> loudness, transitions;
    double shownLoudness;
    const char* shownTransitions;
  };
  const Case cases[] = {
      {"nothing stored", std::nullopt, std::nullopt, -14, "hard"},
      {"chosen", -23.0, std::string("editor"), -23, "editor"},
      {"of another kind", std::string("loud"), true, -14, "hard"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [key, value] :
         {std::pair{"loudnessTarget", c.loudness}, std::pair{"transitions", c.transitions}}) {
      if (value)
        AppPreferences::setShared(key, *value);
      else
        SharedSettings::defaults()->remove(key);
    }
    EXPECT_EQ(pane.loudnessTarget(), c.shownLoudness);
    EXPECT_EQ(pane.transitions().toStdString(), c.shownTransitions);
  }
  SharedSettings::setDefaults(before);
}

}  // namespace
}  // namespace korvessan::testing
