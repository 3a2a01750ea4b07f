// The popover's one row of actions and where each button leads, on preview
// films set up for each pill state.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/system/EditorStatusActions.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace korvessan;
using namespace korvessan::testing;
using A = EditorStatusActions::Action;

namespace {

Turnover cuttingNotes() {
  Turnover t;
  t.id = "t1";
  t.kind = "notes";
  t.state = TurnoverState::cutting;
  t.noteIDs = {"n1"};
  return t;
}

EditorQuestion question(const std::string& id, const std::string& kind) {
  EditorQuestion q;
  q.id = id;
  q.kind = kind;
  return q;
}

TEST(EditorStatusActionsTest, EachStateOffersItsOneStep) {
  struct Case {
    const char* name;
    std::function<void(FilmModel&)> setUp;
    EditorStatusActions::Row row;
  };
  const Case cases[] = {
      {"nothing going on", [](FilmModel&) {}, {}},
      {"a question",
       [](FilmModel& f) {
         f.state().setTurnovers({cuttingNotes()});
         f.state().setQuestions({question("q1", "question")});
       },
       {{A::answer}, true, false}},
      {"a can't-do",
       [](FilmModel& f) {
         f.state().setTurnovers({cuttingNotes()});
         f.state().setQuestions({question("q1", "cant")});
       },
       {{A::showMe}, true, false}},
      {"cutting", [](FilmModel& f) { f.state().setTurnovers({cuttingNotes()}); }, {}},
      {"offline", [](FilmModel& f) { f.window().setOffline(true); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilmModel film;
    c.setUp(film);
    EXPECT_EQ(EditorStatusActions::row(film), c.row) << film.queries().pill().words();
    // A preview is never a film no editor has opened.
    EXPECT_FALSE(EditorStatusActions::noEditorYet(film));
  }
  EXPECT_EQ(EditorStatusActions::title(A::answer), "Answer");
  EXPECT_EQ(EditorStatusActions::title(A::setUp), "Set up…");
  EXPECT_EQ(EditorStatusActions::title(A::copyRequest), "Copy request for your editor");
  EXPECT_EQ(EditorStatusActions::title(A::connect), "Connect an editor…");
}

TEST(EditorStatusActionsTest, TheButtonsCloseThePopoverAndLeadToTheirRoom) {
  bool connecting = false;
  {
    // No cut yet: the questions wait in the dailies.
    FilmModel film;
    film.state().setTurnovers({cuttingNotes()});
    film.state().setQuestions({question("q1", "question")});
    film.state().setRoom(Room::finish);
    film.window().setShowEditorPopover(true);
    EditorStatusActions::act(film, A::answer, connecting);
    EXPECT_FALSE(film.window().showEditorPopover());
    EXPECT_EQ(film.writing().notesTab(), NotesTab::questions);
    EXPECT_EQ(film.room(), Room::dailies);
  }
  {
    FilmModel film;
    film.state().setCuts({ReviewCut("cut-1", "Cut 1", 1, "s", 0)});
    film.state().setRoom(Room::dailies);
    film.window().setShowEditorPopover(true);
    EditorStatusActions::act(film, A::openReadBack, connecting);
    EXPECT_FALSE(film.window().showEditorPopover());
    EXPECT_EQ(film.writing().notesTab(), NotesTab::sheet);
    EXPECT_EQ(film.room(), Room::cut);

    film.window().setShowEditorPopover(true);
    EditorStatusActions::act(film, A::setUp, connecting);
    EXPECT_FALSE(film.window().showEditorPopover());
    EXPECT_EQ(film.sheet(), ActiveSheet::editorSetup);
  }
  FilmModel film;
  EditorStatusActions::act(film, A::connect, connecting);
  EXPECT_TRUE(connecting);
}

}  // namespace
