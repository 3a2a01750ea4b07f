/*
 * Drives the note actions of a film model against a real store and checks both sides: what
 * film->writing() shows, such as the selection, composer, draft, box and stretch, and what the
 * store then holds. Notes are often seeded straight into the store, so the film has to be
 * refreshed before it can act on them. Undo steps are checked by name on one undo manager handed
 * to the film. Where an action must do nothing, the tests compare snapshots, events, counts or
 * undo state from before and after it.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/TurnoverStore.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace korvessan::testing::noteactionstests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Opens a film on the fixture's folder for each test, next to the store the base class provides.
// The film is given the address of undo, so undo is declared first and outlives it.
class NoteActionsTest : public DirectingFixture {
protected:
  UndoManager undo;
  std::unique_ptr<FilmModel> film;

  void SetUp() override {
    DirectingFixture::SetUp();
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
  }
  void TearDown() override {
    // The film goes before the base class tears down what it was opened on.
    film.reset();
    DirectingFixture::TearDown();
  }
  // Refreshes first, so that changes written directly to the store are seen, then returns the
  // film's copy of the note. The id must be one the film knows, because the result is dereferenced
  // unchecked.
  ReviewComment shown(const std::string& id) {
    film->refresh(true);
    return *film->queries().note(id);
  }
  // Adds the notes one by one and refreshes the film once at the end. The ids come back in
  // creation order, which the selection tests take to be the sheet's order: ids[0] is its first
  // note.
  std::vector<std::string> notes(int count) {
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) ids.push_back(note("Note " + std::to_string(i)).id);
    film->refresh(true);
    return ids;
  }
};

NoteFields draft() {
  NoteFields fields;
  fields.noteState = NoteState::draft;
  return fields;
}

}  // namespace

// A failed save must lose nothing: the store stays as it was, and the composer stays open on the
// same note with the text exactly as typed, including the outer space and line feed of the second
// case, and with the chosen kind.
TEST_F(NoteActionsTest, WordsTheStoreRefusesStayInTheComposer) {
  struct Case {
    const char* name;
    std::string typed;
    bool turnedOverMeanwhile;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"too long", std::string(20001, 'a'), false, "A note needs words."},
      {"turned over meanwhile", " Hold the wide\n", true, "This note was turned over. Reply to it instead."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = note("Tighter").id;
    film->writing().beginWriting(shown(id));
    film->writing().setDraftText(c.typed);
    film->writing().setDraftKind(NoteKind::sound);
    // The state changes behind the composer's back: the film is not refreshed afterwards, so it
    // still has the note open as an editable one when it tries to save.
    if (c.turnedOverMeanwhile) rewriteNote(id, [](ReviewComment& n) { n.noteState = NoteState::turnedOver; });
    // Taken after the rewrite above, so the only difference it could reveal is one made by
    // saveWriting.
    const std::string before = everything();
    film->writing().saveWriting(true);
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(film->error(), c.error);
    EXPECT_EQ(film->writing().notesUI().editingNoteID(), id);
    EXPECT_EQ(film->writing().draftText(), c.typed);
    EXPECT_EQ(film->writing().draftKind(), NoteKind::sound);
    EXPECT_FALSE(undo.canUndo());
    film->writing().stopWriting();
  }
}

// setKind has two targets. With the composer open it changes the draft only; otherwise it writes
// to the selected note. In both, choosing another kind replaces the current one and choosing the
// same kind again clears it.
TEST_F(NoteActionsTest, AKindTogglesInTheComposerOrOnTheSelectedWrittenNote) {
  const std::string written = note("Tighter").id;
  const std::string fresh = note("", draft()).id;

  // In the composer nothing is stored: the draft's kind toggles.
  film->writing().beginWriting(shown(written));
  film->writing().setKind(NoteKind::pace);
  EXPECT_EQ(film->writing().draftKind(), NoteKind::pace);
  film->writing().setKind(NoteKind::story);
  EXPECT_EQ(film->writing().draftKind(), NoteKind::story);
  film->writing().setKind(NoteKind::story);
  EXPECT_FALSE(film->writing().draftKind());
  film->writing().stopWriting();
  EXPECT_FALSE(store->notes().comment(written).kind);

  // On the selected written note: stored, and undone back to the former kind.
  film->writing().setSelectedNoteID(written);
  film->writing().setKind(NoteKind::feeling);
  EXPECT_EQ(store->notes().comment(written).kind, NoteKind::feeling);
  EXPECT_EQ(undo.undoName(), "Change Kind");
  film->writing().setKind(NoteKind::feeling);
  EXPECT_FALSE(store->notes().comment(written).kind);
  // Undoes only the second press, the one that cleared the kind, so feeling returns rather than
  // the empty kind the note began with. Unlike a drop or a new note, this undo is expected to
  // leave nothing to redo.
  undo.undo();
  EXPECT_EQ(store->notes().comment(written).kind, NoteKind::feeling);
  EXPECT_FALSE(undo.canRedo());

  // A selected draft that is not open keeps its kind.
  const int64_t since = lastEvent();
  film->writing().setSelectedNoteID(fresh);
  film->writing().setKind(NoteKind::sound);
  EXPECT_EQ(eventsSince(since), "");
  EXPECT_FALSE(store->notes().comment(fresh).kind);
}

// Beginning to write always selects the note here, but the composer opens only when the latest cut
// is being watched. With the older of the two cuts watched, the note ends up selected and not
// opened.
TEST_F(NoteActionsTest, OnlyAnOlderKeptCutWatchedKeepsANoteFromOpening) {
  store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  store->cuts().createCut("Cut 2", std::nullopt, std::nullopt);
  const std::string written = note("Tighter").id;
  film->refresh(true);
  const std::string older = film->cuts().front().id;
  struct Case {
    std::optional<std::string> watched;
    bool opens;
  };
  // A watched id that names no kept cut watches the latest.
  for (const auto& c : std::vector<Case>{{std::nullopt, true}, {"cut-gone", true}, {older, false}}) {
    SCOPED_TRACE(c.watched.value_or("none"));
    // Clears the composer and the selection left by the previous case; otherwise the checks below
    // could pass on old state.
    film->writing().stopWriting();
    film->writing().setSelectedNoteID(std::nullopt);
    film->playback().setWatchedCutID(c.watched);
    film->writing().beginWriting(shown(written));
    EXPECT_EQ(film->writing().notesUI().editingNoteID().has_value(), c.opens);
    EXPECT_EQ(film->writing().selectedNoteID(), written);
  }
}

// With nothing selected, a step forward lands on the first note and a step back on the last. An id
// that is not on the sheet counts as no selection. At either end the selection stays put instead
// of wrapping round: from ids[2], a step of 1 gives ids[2].
TEST_F(NoteActionsTest, TheSelectionStepsThroughTheSheetAndStopsAtItsEnds) {
  const auto ids = notes(3);
  struct Case {
    std::optional<std::string> selected;
    int step;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 1, ids[0]}, {std::nullopt, -1, ids[2]}, {ids[0], 1, ids[1]}, {ids[1], -1, ids[0]},
      {ids[2], 1, ids[2]},       {ids[0], -1, ids[0]},       {"gone", 1, ids[0]}, {"gone", -1, ids[2]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected.value_or("none") + " " + std::to_string(c.step));
    film->writing().setSelectedNoteID(c.selected);
    film->writing().selectAdjacentNote(c.step);
    EXPECT_EQ(film->writing().selectedNoteID(), c.expected);
  }
}

// The selection passes to the next note, or to the previous one when the last was dropped, or to
// nothing when no note remains. Dropping a note that isn't selected leaves the selection alone. In
// the table, selected, dropped and after are indexes into ids.
TEST_F(NoteActionsTest, DroppingTheSelectedNoteHandsTheSelectionToItsNeighbour) {
  struct Case {
    const char* name;
    int count;
    int dropped;
    std::optional<int> selected;
    std::optional<int> after;
  };
  const std::vector<Case> cases = {
      {"middle", 3, 1, 1, 2},       {"last", 3, 2, 2, 1},
      {"first", 3, 0, 0, 1},        {"only", 1, 0, 0, std::nullopt},
      {"not selected", 3, 0, 2, 2}, {"nothing selected", 2, 0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the sheet of the previous case's notes. Without this the case with a single note
    // would still have neighbours to take the selection.
    for (const auto& n : film->queries().sheetNotes()) store->turnovers().dropNote(n.id);
    const auto ids = notes(c.count);
    film->writing().setSelectedNoteID(c.selected ? std::optional<std::string>(ids[*c.selected]) : std::nullopt);
    film->writing().setRegion(FractionRect{0.1, 0.1, 0.2, 0.2});
    film->writing().dropFromSheet(*film->queries().note(ids[c.dropped]));
    EXPECT_EQ(store->notes().comment(ids[c.dropped]).lifecycle(), NoteState::dropped);
    EXPECT_EQ(film->writing().selectedNoteID(), c.after ? std::optional<std::string>(ids[*c.after]) : std::nullopt);
    // The box in progress goes only with the selected note. With nothing selected, an empty
    // optional differs from any index, so the box is expected to stay.
    EXPECT_EQ(film->writing().region().has_value(), c.selected != c.dropped);
  }
  EXPECT_EQ(undo.undoName(), "Drop Note");
}

// Dropping discards the half-typed words instead of saving them first: the store keeps "Tighter".
// Undo returns the note to written and redo drops it again, so both directions go through the
// note's state and the note itself is never deleted.
TEST_F(NoteActionsTest, DroppingTheNoteInTheComposerClosesItWithoutItsWordsAndUndoRestoresIt) {
  const std::string id = note("Tighter").id;
  film->writing().beginWriting(shown(id));
  film->writing().setDraftText("Half typed");
  film->writing().dropFromSheet(*film->queries().note(id));
  EXPECT_FALSE(film->writing().notesUI().editingNoteID());
  EXPECT_EQ(film->writing().draftText(), "");
  EXPECT_EQ(store->notes().comment(id).text, "Tighter");
  EXPECT_EQ(store->notes().comment(id).lifecycle(), NoteState::dropped);
  undo.undo();
  EXPECT_EQ(store->notes().comment(id).lifecycle(), NoteState::written);
  ASSERT_TRUE(undo.canRedo());
  undo.redo();
  EXPECT_EQ(store->notes().comment(id).lifecycle(), NoteState::dropped);

  // A note past turnover is never dropped from the sheet.
  const std::string gone = note("Gone").id;
  rewriteNote(gone, [](ReviewComment& n) { n.noteState = NoteState::turnedOver; });
  const int64_t since = lastEvent();
  film->writing().dropFromSheet(shown(gone));
  EXPECT_EQ(eventsSince(since), "");
}

// Each action has to add exactly one numbered note and open it in the composer. A note on a scene
// is stored with the same scope as one on the whole cut, so here the undo name is what tells them
// apart.
TEST_F(NoteActionsTest, NotesOnTheCutASceneOrAStretchOpenForWritingUnderTheirOwnUndoNames) {
  struct Case {
    const char* undoName;
    std::function<void()> make;
    std::string scope;
  };
  const std::vector<Case> cases = {
      {"Note on the Whole Cut", [&] { film->writing().noteWholeCut(std::nullopt); }, "cut"},
      {"Note on the Scene", [&] { film->writing().noteWholeCut(std::string("scene-1")); }, "cut"},
      {"Mark a Stretch",
       [&] {
         film->writing().markStretch(CutStretch{2, 5}, true);
       },
       "range"},
  };
  film->refresh(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.undoName);
    const size_t before = store->notes().comments(0).size();
    c.make();
    const auto all = store->notes().comments(0);
    ASSERT_EQ(all.size(), before + 1);
    // Relies on comments(0) listing the newest note last; the size check above shows that there is
    // one new note to find.
    const ReviewComment made = all.back();
    EXPECT_EQ(made.scope, c.scope);
    EXPECT_TRUE(made.number);
    // Opened for writing, not only selected.
    EXPECT_EQ(film->writing().notesUI().editingNoteID(), made.id);
    EXPECT_EQ(film->writing().selectedNoteID(), made.id);
    EXPECT_EQ(film->writing().notesTab(), NotesTab::sheet);
    film->writing().stopWriting();
    EXPECT_EQ(undo.undoName(), c.undoName);
    // Undoing the creation keeps the note in the store as dropped, which is why it can still be
    // looked up by id. Redo is only required to bring it out of that state.
    undo.undo();
    EXPECT_EQ(store->notes().comment(made.id).lifecycle(), NoteState::dropped);
    ASSERT_TRUE(undo.canRedo());
    undo.redo();
    EXPECT_NE(store->notes().comment(made.id).lifecycle(), NoteState::dropped);
  }
}

// The cut is 20 seconds long, so a drag from 18 to 25 is stored as 18 to 20. Clamping comes before
// the length check: 19.99 to 20.5 is half a second as dragged, but only 0.01 seconds of it lies
// within the cut, so no note is made. Such a drag is ignored silently, without an error.
TEST_F(NoteActionsTest, AStretchIsClampedToTheCutAndNothingUnderAFrameIsMade) {
  film->refresh(true);
  struct Case {
    const char* name;
    CutStretch dragged;
    std::optional<std::pair<double, double>> stored;
  };
  const std::vector<Case> cases = {
      {"before the start", {-3, 2.5}, std::make_pair(0.0, 2.5)},
      {"past the end", {18, 25}, std::make_pair(18.0, 20.0)},
      {"clamped under a frame", {19.99, 20.5}, std::nullopt},
      {"ten milliseconds", {4, 4.01}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = store->notes().comments(0).size();
    film->writing().markStretch(c.dragged, true);
    film->writing().stopWriting();
    const auto all = store->notes().comments(0);
    EXPECT_EQ(film->state().error(), std::nullopt);
    if (!c.stored) {
      EXPECT_EQ(all.size(), before);
      continue;
    }
    ASSERT_EQ(all.size(), before + 1);
    ASSERT_TRUE(all.back().range);
    EXPECT_NEAR(all.back().range->start.seconds(), c.stored->first, 1e-6);
    EXPECT_NEAR(all.back().range->start.seconds() + all.back().range->duration.seconds(), c.stored->second, 1e-6);
  }
}

// A selected note's stretch dragged past the cut's ends keeps to the cut, as
// a new one does, and one dragged under a frame leaves the note as it was.
TEST_F(NoteActionsTest, AMovedStretchIsClampedToTheCutAndNotStoredUnderAFrame) {
  // Every case starts from a stretch of 4 to 6 seconds, so a stored pair of {4.0, 6.0} means that
  // the drag was rejected. That includes the backwards one, whose ends are not swapped.
  struct Case {
    const char* name;
    CutStretch dragged;
    std::pair<double, double> stored;
  };
  const std::vector<Case> cases = {
      {"before the start", {-3, 2.5}, {0.0, 2.5}}, {"past the end", {18, 25}, {18.0, 20.0}},
      {"within the cut", {6, 9}, {6.0, 9.0}},      {"clamped under a frame", {19.99, 20.5}, {4.0, 6.0}},
      {"backwards", {9, 6}, {4.0, 6.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // MediaRange takes a start and a duration, not an end: 4 and 2 make the stretch 4 to 6.
    const std::string id =
        note("Hold it", NoteFields{}, MediaRange(MediaTime::fromSeconds(4), MediaTime::fromSeconds(2))).id;
    film->refresh(true);
    film->writing().setSelectedNoteID(id);
    // Sets the dragged stretch and then finishes it, as two steps. Finishing clears the range
    // selection even when the drag is rejected, so no leftover stretch stays on show.
    film->writing().setRangeSelection(c.dragged);
    film->writing().finishStretch(false);
    EXPECT_EQ(film->state().error(), std::nullopt);
    const ReviewComment stored = store->notes().comment(id);
    ASSERT_TRUE(stored.range);
    EXPECT_NEAR(stored.range->start.seconds(), c.stored.first, 1e-6);
    EXPECT_NEAR(stored.range->start.seconds() + stored.range->duration.seconds(), c.stored.second, 1e-6);
    EXPECT_FALSE(film->writing().rangeSelection());
  }
}

// A stretch dropped where it already is stores nothing and adds no undo step.
TEST_F(NoteActionsTest, AStretchMovedToWhereItIsStoresNothing) {
  const std::string id =
      note("Hold it", NoteFields{}, MediaRange(MediaTime::fromSeconds(4), MediaTime::fromSeconds(2))).id;
  film->refresh(true);
  // The whole note is kept, not just its range, so that a needless write touching any other field
  // would show up as well.
  const ReviewComment before = store->notes().comment(id);
  const bool couldUndo = undo.canUndo();
  const std::string undoName = couldUndo ? undo.undoName() : "";
  film->writing().setSelectedNoteID(id);
  film->writing().setRangeSelection(CutStretch{4, 6});
  film->writing().finishStretch(false);
  EXPECT_EQ(film->state().error(), std::nullopt);
  EXPECT_EQ(store->notes().comment(id), before) << "the note was written again";
  EXPECT_EQ(undo.canUndo(), couldUndo);
  if (couldUndo) {
    EXPECT_EQ(undo.undoName(), undoName);
  }
  EXPECT_FALSE(film->writing().rangeSelection());
}

// The in key makes a stretch from the playhead to two seconds later, the out key one that ends at
// the playhead. Both are cut off at the ends of the film: in at 19 gives 19 to 20, and out at 1
// gives 0 to 1.
TEST_F(NoteActionsTest, TheStretchKeysWithNoStretchSelectedMakeATwoSecondNoteAndKeepTheWordsBeingWritten) {
  film->refresh(true);
  struct Case {
    const char* name;
    bool start;
    double playhead;
    std::pair<double, double> stored;
  };
  const std::vector<Case> cases = {
      {"in at 5", true, 5, {5, 7}},
      {"out at 5", false, 5, {3, 5}},
      {"in a second before the end", true, 19, {19, 20}},
      {"out a second after the start", false, 1, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Collected before either note of this case exists. Two notes are then added, one on the whole
    // cut and one on a stretch, so the search below needs both conditions: a range, and an id not
    // seen before.
    std::set<std::string> before;
    for (const auto& n : store->notes().comments(0)) before.insert(n.id);
    film->writing().noteWholeCut(std::nullopt);
    const auto writing = film->writing().notesUI().editingNoteID();
    ASSERT_TRUE(writing);
    // These words exist only in the composer when the key is pressed. Making the stretch moves the
    // selection away, so they have to be saved first or they would be lost.
    film->writing().setDraftText("Breathe here");
    film->playback().seek(c.playhead);
    film->writing().setStretchEdge(c.start);
    EXPECT_EQ(film->state().error(), std::nullopt);
    const auto all = store->notes().comments(0);
    const auto stretch =
        std::find_if(all.rbegin(), all.rend(), [&](const ReviewComment& n) { return n.range && !before.count(n.id); });
    ASSERT_NE(stretch, all.rend());
    const ReviewComment made = *stretch;
    ASSERT_TRUE(made.range);
    EXPECT_NEAR(made.range->start.seconds(), c.stored.first, 1e-6);
    EXPECT_NEAR(made.range->start.seconds() + made.range->duration.seconds(), c.stored.second, 1e-6);
    // Only selected: the note being written was saved, and no tool is left on.
    EXPECT_EQ(film->writing().selectedNoteID(), made.id);
    EXPECT_EQ(film->writing().notesUI().editingNoteID(), std::nullopt);
    EXPECT_EQ(store->notes().comment(*writing).text, "Breathe here");
    EXPECT_FALSE(film->writing().drawingStretch());
    EXPECT_EQ(film->writing().notesTab(), NotesTab::sheet);
    EXPECT_EQ(undo.undoName(), "Mark a Stretch");
  }
}

TEST_F(NoteActionsTest, DrawingABoxPausesAndShowsTheNotesTab) {
  film->refresh(true);
  // Starts on the other tab and with playback running, so that both checks below show a change
  // made by beginRegion.
  film->writing().setNotesTab(NotesTab::outside);
  film->playback().setPlaying(true);
  film->writing().beginRegion();
  EXPECT_TRUE(film->writing().drawingRegion());
  EXPECT_FALSE(film->playback().playing());
  EXPECT_EQ(film->writing().notesTab(), NotesTab::sheet);
}

// An edge is allowed to leave exactly one frame, and rounding must not turn that into a refusal.
// At 24 frames a second, for example, the playhead goes to 191 / 24, about 7.9583, and the
// remainder up to 8 can come out slightly less than 1 / 24.
TEST_F(NoteActionsTest, AStretchEdgeLeavingOneFrameMovesTheStretch) {
  const std::string id =
      note("Hold it", NoteFields{}, MediaRange(MediaTime::fromSeconds(4), MediaTime::fromSeconds(4))).id;
  film->refresh(true);
  const double fps = film->playback().sequenceFrameRate();
  film->writing().setSelectedNoteID(id);
  // The in point one frame before the out point, as the playhead's sum gives it.
  film->playback().seek((8 * fps - 1) / fps);
  const double t = film->playback().position();
  // Guards the premise: if the sum did not fall short of a whole frame, the test would pass
  // without trying the rounding case.
  ASSERT_LT(8 - t, 1 / fps) << "the playhead's sum leaves a whole frame: nothing to show";
  film->writing().setStretchEdge(true);
  const auto range = store->notes().comment(id).range;
  ASSERT_TRUE(range);
  EXPECT_NEAR(range->start.seconds(), t, 1e-6);
  EXPECT_NEAR(range->start.seconds() + range->duration.seconds(), 8, 1e-6);
  EXPECT_EQ(undo.undoName(), "Move Stretch");
}

// The in and out keys move the selected note's stretch and leave the tools
// as they were: the stretch tool, on, stays on.
TEST_F(NoteActionsTest, AStretchEdgeMovesTheSelectedStretchAndLeavesTheToolsAsTheyWere) {
  // Moving the in point to 6 on a stretch of 4 to 8 keeps the out point, giving 6 to 8. Each pass
  // makes its own note, since the first pass has already changed its stretch.
  for (const bool toolOn : {false, true}) {
    SCOPED_TRACE(toolOn ? "the stretch tool on" : "no tool on");
    const std::string id =
        note("Hold it", NoteFields{}, MediaRange(MediaTime::fromSeconds(4), MediaTime::fromSeconds(4))).id;
    film->refresh(true);
    film->writing().setSelectedNoteID(id);
    if (toolOn) film->writing().beginStretch();
    ASSERT_EQ(film->writing().drawingStretch(), toolOn);
    film->playback().seek(6);
    film->writing().setStretchEdge(true);
    const auto range = store->notes().comment(id).range;
    ASSERT_TRUE(range);
    EXPECT_NEAR(range->start.seconds(), 6, 1e-6);
    EXPECT_NEAR(range->start.seconds() + range->duration.seconds(), 8, 1e-6);
    EXPECT_EQ(undo.undoName(), "Move Stretch");
    EXPECT_EQ(film->writing().drawingStretch(), toolOn);
    film->writing().cancelDrawing();
  }
}

// A refused insert must leave the undo stack and the dragged stretch as they were and must not
// reload the film; only the error is new. This differs from a drag that is too short, which clears
// the selection and reports nothing.
TEST_F(NoteActionsTest, AStretchTheStoreRefusesChangesNothingElse) {
  film->refresh(true);
  // The trigger aborts inserts into comments only, so the failure comes from the database itself
  // and its message can be looked for in the film's error.
  cli("CREATE TRIGGER refuse_notes BEFORE INSERT ON comments BEGIN SELECT RAISE(ABORT, 'No notes today.'); END;");
  const bool couldUndo = undo.canUndo();
  const std::string undoName = couldUndo ? undo.undoName() : "";
  int reloads = 0;
  // Connected after the refresh at the top, so the count covers only reloads caused by
  // markStretch.
  QObject::connect(film.get(), &FilmModel::reloaded, [&](bool) { ++reloads; });
  film->writing().setRangeSelection(CutStretch{2, 5});
  film->writing().markStretch(CutStretch{2, 5}, true);
  ASSERT_TRUE(film->state().error());
  EXPECT_NE(film->state().error()->find("No notes today."), std::string::npos) << *film->state().error();
  EXPECT_EQ(reloads, 0) << "a refused note refreshed the film";
  EXPECT_EQ(undo.canUndo(), couldUndo);
  if (couldUndo) {
    EXPECT_EQ(undo.undoName(), undoName);
  }
  EXPECT_TRUE(film->writing().rangeSelection());
  cli("DROP TRIGGER refuse_notes;");
}

// Removing a box clears two things together: the region stored with the note and the one being
// moved on screen. For a note already turned over, neither may change.
TEST_F(NoteActionsTest, TakingABoxOffEndsTheBoxBeingMovedAndOnlyWhileTheNoteMayChange) {
  FrameRegion box{0.1, 0.1, 0.3, 0.3};
  struct Case {
    const char* name;
    NoteState state;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"a draft", NoteState::draft, true},
      {"a written note", NoteState::written, true},
      {"a reopened note", NoteState::reopened, true},
      {"a note turned over", NoteState::turnedOver, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = store->notes()
                               .addComment("Box", "Director", std::nullopt, 1, std::nullopt, std::nullopt,
                                           MediaTime::fromSeconds(3), box, NoteFields{})
                               .id;
    // The state is written directly, so the note can be put into reopened or turned over without
    // going through the actions that normally lead there.
    rewriteNote(id, [&](ReviewComment& n) { n.noteState = c.state; });
    film->refresh(true);
    film->writing().setRegion(FractionRect{0.2, 0.2, 0.3, 0.3});
    film->writing().removeBox(*film->queries().note(id));
    EXPECT_EQ(store->notes().comment(id).region.has_value(), !c.taken);
    EXPECT_EQ(film->writing().region().has_value(), !c.taken);
    // The turned-over case leaves its box in place, so it is cleared here to keep one case from
    // affecting another.
    film->writing().setRegion(std::nullopt);
  }
}

}  // namespace korvessan::testing::noteactionstests
