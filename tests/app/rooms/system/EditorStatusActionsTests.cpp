// The popover's one row of actions and where each button leads, on preview
// films set up for each pill state.

#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "app/rooms/system/EditorStatusActions.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace korvessan;
using namespace korvessan::testing;
using StatusAction = EditorStatusActions::Action;

namespace {

// In this state the turnover alone offers no action, as the "cutting" case below shows, so any
// action in another case comes from what was added to it.
Turnover cuttingNotesTurnover() {
  Turnover t;
  t.id = "t1";
  t.kind = "notes";
  t.state = TurnoverState::cutting;
  t.noteIDs = {"n1"};
  return t;
}

EditorQuestion questionOfKind(const std::string& id, const std::string& kind) {
  EditorQuestion q;
  q.id = id;
  q.kind = kind;
  return q;
}

TEST(EditorStatusActionsTest, EachStateOffersItsOneStep) {
  struct Case {
    const char* name;
    std::function<void(FilmModel&)> setUp;
    // The row is compared whole, its actions in order and then its two flags. `{}` is the row with
    // no action and both flags at their defaults.
    EditorStatusActions::Row row;
  };
  const Case cases[] = {
      {"nothing going on", [](FilmModel&) {}, {}},
      {"a question",
       [](FilmModel& f) {
         // The turnover is still cutting while the question is open, and the question has to win:
         // the row offers the answer, not the empty row of plain cutting.
         f.state().setTurnovers({cuttingNotesTurnover()});
         f.state().setQuestions({questionOfKind("q1", "question")});
       },
       {{StatusAction::answer}, true, false}},
      {"a can't-do",
       [](FilmModel& f) {
         f.state().setTurnovers({cuttingNotesTurnover()});
         // Only the kind differs from the case before, and it alone turns the step from answering
         // into being shown.
         f.state().setQuestions({questionOfKind("q1", "cant")});
       },
       {{StatusAction::showMe}, true, false}},
      {"cutting", [](FilmModel& f) { f.state().setTurnovers({cuttingNotesTurnover()}); }, {}},
      {"offline", [](FilmModel& f) { f.layers().setOffline(true); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilmModel film;
    c.setUp(film);
    EXPECT_EQ(EditorStatusActions::row(film), c.row) << film.queries().pill().words();
    // A preview is never a film no editor has opened.
    EXPECT_FALSE(EditorStatusActions::noEditorYet(film));
  }
  EXPECT_EQ(EditorStatusActions::title(StatusAction::answer), "Answer");
  // The titles use the single ellipsis character, not three full stops, and are compared to the
  // letter.
  EXPECT_EQ(EditorStatusActions::title(StatusAction::setUp), "Set up…");
  EXPECT_EQ(EditorStatusActions::title(StatusAction::copyRequest), "Copy request for your editor");
  EXPECT_EQ(EditorStatusActions::title(StatusAction::connect), "Connect an editor…");
}

TEST(EditorStatusActionsTest, TheButtonsCloseThePopoverAndLeadToTheirRoom) {
  // `act` takes this by reference. Connecting leads to no room or sheet; the action just sets the
  // flag and leaves the caller to turn the page.
  bool connecting = false;
  {
    // No cut yet: the questions wait in the dailies.
    FilmModel film;
    film.state().setTurnovers({cuttingNotesTurnover()});
    film.state().setQuestions({questionOfKind("q1", "question")});
    // The film starts in a room the button doesn't lead to, so ending in the dailies shows that
    // the action moved it.
    film.state().setRoom(Room::finish);
    film.layers().setShowEditorPopover(true);
    EditorStatusActions::act(film, StatusAction::answer, connecting);
    EXPECT_FALSE(film.layers().showEditorPopover());
    EXPECT_EQ(film.writing().notesTab(), NotesTab::questions);
    EXPECT_EQ(film.room(), Room::dailies);
  }
  {
    FilmModel film;
    // With a cut in the film the read-back is opened in the cut room. Starting from the dailies
    // makes that move visible.
    film.state().setCuts({ReviewCut("cut-1", "Cut 1", 1, "s", 0)});
    film.state().setRoom(Room::dailies);
    film.layers().setShowEditorPopover(true);
    // A note written for the next turnover left the sheet on the notes side.
    film.writing().notesUI().setCuttingSide(CuttingSide::notes);
    EditorStatusActions::act(film, StatusAction::openReadBack, connecting);
    EXPECT_FALSE(film.layers().showEditorPopover());
    EXPECT_EQ(film.writing().notesTab(), NotesTab::sheet);
    // Choosing the sheet tab isn't enough, as the sheet remembers its side. The action has to turn
    // it back from the notes to the read-back.
    EXPECT_EQ(film.writing().notesUI().cuttingSide(), CuttingSide::readBack);
    EXPECT_EQ(film.room(), Room::cut);

    // The action before closed the popover, so it's opened again; otherwise the next check would
    // hold without the button doing anything.
    film.layers().setShowEditorPopover(true);
    EditorStatusActions::act(film, StatusAction::setUp, connecting);
    EXPECT_FALSE(film.layers().showEditorPopover());
    EXPECT_EQ(film.sheet(), ActiveSheet::editorSetup);
  }
  FilmModel film;
  EditorStatusActions::act(film, StatusAction::connect, connecting);
  EXPECT_TRUE(connecting);
}

}  // namespace

namespace {

ReviewComment noteWithText(const std::string& id, std::optional<int64_t> number, const std::string& text) {
  ReviewComment n;
  n.id = id;
  n.number = number;
  n.text = text;
  return n;
}

}  // namespace

TEST(EditorStatusActionsTest, TheChecklistFollowsTheTurnoversNotesWhileTheEditorCuts) {
  FilmModel film;
  Turnover t = cuttingNotesTurnover();
  // The order here differs from the order the notes are set in below, where n2 comes before n4, so
  // the rows can be seen to follow the turnover and not the film's list.
  t.noteIDs = {"n4", "n2", "gone", "n9"};
  // "gone" has no entry here and no note in the film, so it tests both gaps at once.
  t.progress = {{"n4", NoteProgress::done}, {"n2", NoteProgress::working}, {"n9", NoteProgress::cant}};
  film.state().setTurnovers({t});
  film.state().setNotes({noteWithText("n2", 2, "Tighter on the cup"), noteWithText("n4", 4, "Lose the wide"),
                         noteWithText("n9", std::nullopt, "Warmer")});
  // The checklist goes with a working editor, so the test stops here if the pill says otherwise,
  // printing its words.
  ASSERT_EQ(film.queries().pill().kind, EditorPillState::Case::working) << film.queries().pill().words();
  EXPECT_TRUE(EditorStatusActions::showsChecklist(film));
  using Row = EditorStatusActions::ChecklistRow;
  // Number and words are looked up separately: n9 has no number and shows the dash, yet keeps its
  // text "Warmer".
  EXPECT_EQ(EditorStatusActions::checklist(film, t),
            (std::vector<Row>{{"n4", "4", "Lose the wide", NoteProgress::done},
                              {"n2", "2", "Tighter on the cup", NoteProgress::working},
                              // A note that's gone: the dash and no words; no progress yet: queued.
                              {"gone", "–", "", NoteProgress::queued},
                              {"n9", "–", "Warmer", NoteProgress::cant}}));

  // Each case starts from the turnover that showed the checklist above and makes its change to a
  // new film, so the change is what hides it.
  struct Case {
    const char* name;
    std::function<void(FilmModel&)> change;
  } hidden[] = {
      {"the assembly",
       [](FilmModel& f) {
         auto a = f.turnovers();
         // The turnover is still cutting and keeps its notes and progress. Only its kind changes,
         // which is enough to hide the list.
         a.front().kind = "assembly";
         f.state().setTurnovers(a);
       }},
      {"paused",
       [](FilmModel& f) {
         DirectingState d;
         d.editorPaused = true;
         f.state().setDirecting(d);
         f.state().setTurnovers({});
       }},
      {"nothing turned over", [](FilmModel& f) { f.state().setTurnovers({}); }},
  };
  for (const auto& c : hidden) {
    SCOPED_TRACE(c.name);
    FilmModel other;
    other.state().setTurnovers({t});
    c.change(other);
    EXPECT_FALSE(EditorStatusActions::showsChecklist(other)) << other.queries().pill().words();
  }
}
