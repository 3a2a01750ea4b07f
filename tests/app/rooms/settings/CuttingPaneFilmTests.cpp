// The Cutting pane's words about the open film, on films in a temp folder:
// no kept cut says nothing of Play changes and leaves the frame rate open;
// a kept cut whose answers changed the picture says how long the reel runs.
#include "app/AppTestSupport.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/settings/CuttingPaneModel.hpp"
#include "core/directing/AnswerInput.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/TurnoverStore.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace korvessan::testing
