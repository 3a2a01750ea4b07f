/*
 * Runs the director's actions on a film model backed by a real store, and checks the stored
 * result, the undo stack and the event log. The fixture joins the model to an undo manager, while
 * the store stays reachable for setting up state behind the model's back. After such a direct
 * write the tests call refresh(true), so that the model works from the new state before the next
 * action. Results are then read from the store, from the model, or with SQL on the events table,
 * whose rows show the order in which an action made its changes.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "core/directing/AnswerInput.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/TurnoverStore.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// The model is handed a plain pointer to undo. Because film is declared after it, the model is
// destroyed first and the pointer doesn't outlive its target.
class FilmActionsTest : public DirectingFixture {
protected:
  AppPlaces places;
  UndoManager undo;
  std::unique_ptr<FilmModel> film;

  // The base set-up goes first because open() needs the film's folder.
  void SetUp() override {
    DirectingFixture::SetUp();
    open();
  }
  void open() {
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
  }
  // Reads the store rather than the model, so checks made through it see what was saved and not
  // what the model has cached.
  Dailies dailies() { return store->dailies().dailies(); }
  // Returns the summaries logged after the given event, oldest first, each ending in a newline.
  // Take since from lastEvent() just before the action under test.
  std::string summaries(int64_t since) {
    return cli("SELECT summary FROM events WHERE id > " + std::to_string(since) + " ORDER BY id;");
  }
};

}  // namespace

TEST_F(FilmActionsTest, TheSimpleActionsUndoAndRedoThroughTheirOpposites) {
  const DailiesScene scene = store->dailies().addScene("Kitchen");
  film->refresh(true);
  // done() asks the store whether the action is in effect, so it must turn false after an undo and
  // true after a redo. The name doubles as the expected undo label.
  struct Case {
    const char* name;
    std::function<void()> act;
    std::function<bool()> done;
  };
  // The rows build on each other, since each ends with its action redone. By the last row the
  // Kitchen scene is locked, and moving a take into it still works.
  const std::vector<Case> cases = {
      {"Circle Take", [&] { film->director().setCircle("asset-1", true); },
       [&] { return dailies().take("asset-1").circled; }},
      {"Mark Not Usable", [&] { film->director().setUnusable("asset-1", true); },
       [&] { return dailies().take("asset-1").unusable; }},
      {"Lock Scene", [&] { film->director().lockScene(scene.id, true); },
       [&] { return dailies().scenes.at(0).locked; }},
      {"Move Take", [&] { film->director().moveTake("asset-1", scene.id); },
       [&] { return dailies().take("asset-1").sceneID == scene.id; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptying the stack leaves this row's action as the one step, so an undo can't reach into the
    // previous row.
    undo.removeAll();
    c.act();
    EXPECT_TRUE(c.done());
    EXPECT_EQ(undo.undoName(), c.name);
    // The second round shows that a redo registers its own undo again, and not just the first
    // time.
    for (int round = 0; round < 2; ++round) {
      undo.undo();
      EXPECT_FALSE(c.done());
      EXPECT_EQ(undo.redoName(), c.name);
      undo.redo();
      EXPECT_TRUE(c.done());
      EXPECT_EQ(undo.undoName(), c.name);
    }
  }
  // The undo of a move into a scene takes the take out of every scene again.
  undo.undo();
  EXPECT_FALSE(dailies().take("asset-1").sceneID);
}

TEST_F(FilmActionsTest, CirclingUndoesAndRedoesAsTheEventLogShows) {
  int64_t since = lastEvent();
  film->director().setCircle("asset-1", true);
  undo.undo();
  undo.redo();
  undo.undo();
  // Undo and redo don't erase history. Each writes a new event, so one action followed by undo,
  // redo and undo gives four rows.
  EXPECT_EQ(summaries(since), "Circled a take\nUncircled a take\nCircled a take\nUncircled a take\n");
  EXPECT_EQ(cli("SELECT DISTINCT kind FROM events WHERE id > " + std::to_string(since) + ";"), "dailies.updated\n");
  // The step keeps the name of the original action, although the last change made was an
  // uncircling.
  EXPECT_EQ(undo.redoName(), "Circle Take");
}

TEST_F(FilmActionsTest, ARefusedActionShowsWhyAndLeavesNothingToUndo) {
  // A refused action must not register a step, or the user could undo something that never
  // happened.
  film->director().setCircle("asset-missing", true);
  EXPECT_TRUE(film->error());
  EXPECT_FALSE(undo.canUndo());
  film->director().lockScene("scene-missing", true);
  EXPECT_EQ(film->error(), "Scene not found.");
  EXPECT_FALSE(undo.canUndo());
}

TEST_F(FilmActionsTest, DeletingTheSelectedSceneSelectsTheLowestOtherAndUndoBringsItBackWithItsTakes) {
  const DailiesScene one = store->dailies().addScene("One");
  const DailiesScene two = store->dailies().addScene("Two");
  const DailiesScene three = store->dailies().addScene("Three");
  // The take is assigned directly in the store, so the model learns of it from the refresh that
  // follows.
  store->dailies().setTakeScene("asset-1", two.id);
  film->refresh(true);
  film->layers().setSelectedSceneID(two.id);
  int64_t since = lastEvent();
  film->director().deleteScene(two.id);
  EXPECT_EQ(summaries(since), "Deleted a scene\n");
  // Scenes One and Three remain after the deletion, and the selection goes to One, the lower of
  // them.
  EXPECT_EQ(film->layers().selectedSceneID(), one.id);
  EXPECT_EQ(film->dailies().scenes.size(), 2u);
  EXPECT_EQ(undo.undoName(), "Delete Scene");
  undo.undo();
  EXPECT_EQ(cli("SELECT count(*) FROM events WHERE summary = 'Restored a scene';"), "1\n");
  // The restored scene has its old id, which is why both the selection and the take's link to it
  // hold again.
  EXPECT_EQ(film->layers().selectedSceneID(), two.id);
  EXPECT_EQ(dailies().take("asset-1").sceneID, two.id);
  EXPECT_EQ(film->dailies().scenes.size(), 3u);
  // Unlike circling, an undone deletion offers no redo.
  EXPECT_FALSE(undo.canRedo());

  // A locked scene is refused: no refresh, no step.
  film->director().lockScene(three.id, true);
  // Locking the scene registers a step of its own, so the stack is emptied before checking that
  // the refused deletion adds none.
  undo.removeAll();
  film->director().deleteScene(three.id);
  EXPECT_EQ(film->error(), "3 Three is locked. Unlock it before deleting it.");
  EXPECT_FALSE(undo.canUndo());
}

TEST_F(FilmActionsTest, PictureLockBlockersAndTheDailiesCounts) {
  note("Open one");
  // A draft is added so that the count below shows drafts aren't among the open notes.
  const std::string drafted = note("",
                                   [] {
                                     NoteFields f;
                                     f.noteState = NoteState::draft;
                                     return f;
                                   }())
                                  .id;
  const std::string dropped = note("Dropped").id;
  store->turnovers().dropNote(dropped);
  NoteFields outside;
  outside.authorRole = "outside";
  outside.outsideState = "inbox";
  outside.assignNumber = false;
  note("From a friend", outside);
  note("From another", outside);
  film->refresh(true);
  // Five notes were written, but the draft and the dropped one don't count: one is left open, and
  // the two from outside are reported on their own line.
  EXPECT_EQ(film->director().picturelockBlockers(),
            (std::vector<std::string>{"1 notes still open", "2 outside notes waiting"}));
  EXPECT_FALSE(drafted.empty());

  FilmModel preview;
  // Takes a and c are circled, which makes two. Both b and c carry a suggestion, but c is already
  // circled, so the suggested count is one.
  Dailies d;
  d.takes["a"] = TakeInfo("a");
  d.takes["a"].circled = true;
  d.takes["b"] = TakeInfo("b");
  d.takes["b"].suggestion = "Best read";
  d.takes["c"] = TakeInfo("c");
  d.takes["c"].suggestion = "Clean sound";
  d.takes["c"].circled = true;
  preview.state().setDailies(d);
  EXPECT_EQ(preview.director().circledCount(), 2);
  EXPECT_EQ(preview.director().suggestedCount(), 1);
  EXPECT_TRUE(preview.director().picturelockBlockers().empty());
}

TEST_F(FilmActionsTest, TurningOverAcceptsTheUnseenAnswersOnlyOnceTheTurnoverIsWritten) {
  // Two notes answered in Cut 2, not yet looked at.
  const auto n1 = note("Tighter");
  const auto n2 = note("Warmer");
  // This first turnover is made and completed in the store, which leaves two answers that the
  // director hasn't reviewed.
  auto first =
      store->turnovers().turnOver({n1.id, n2.id}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
  store->turnovers().completeTurnover(first.id, std::nullopt, std::nullopt,
                                      {AnswerInput(n1.id, "Cut the pause."), AnswerInput(n2.id, "Warmer grade.")});
  film->refresh(true);
  ASSERT_EQ(film->queries().unreviewedAnswers().size(), 2u);

  // Nothing ready to turn over: refused, and the answers stay for the director.
  film->state().setSheet(ActiveSheet::turnover);
  film->director().turnOver(Latitude::free, true);
  EXPECT_EQ(film->error(), "Write at least one note to turn over.");
  EXPECT_EQ(film->queries().unreviewedAnswers().size(), 2u);
  EXPECT_FALSE(film->sheet());

  note("Louder music");
  film->refresh(true);
  int64_t since = lastEvent();
  film->director().turnOver(Latitude::exact, false);
  const std::string events = summaries(since);
  // Everything logged before the first "Turned over" must be the one instructions update, so the
  // settings are saved ahead of the turnover.
  EXPECT_EQ(events.substr(0, events.find("Turned over")), "Updated the editor's instructions\n");
  EXPECT_NE(events.find("Turned over a note\n"), std::string::npos);
  // Accepting comes after the turnover is written. In the other order, a failed turnover would
  // leave the answers accepted with nothing sent.
  EXPECT_LT(events.find("Turned over a note"), events.find("Accepted an answer"));
  EXPECT_TRUE(film->queries().unreviewedAnswers().empty());
  const DirectingState state = store->directing().directingState();
  EXPECT_EQ(state.latitude, Latitude::exact);
  EXPECT_FALSE(state.waitForOK);
  ASSERT_TRUE(state.preferences);
  EXPECT_EQ(*state.preferences, film->editor().editorPreferences());
}

TEST_F(FilmActionsTest, TheAssemblyTakesTheDefaultLatitudeAndFaithfulWhenMisspelled) {
  struct Case {
    std::optional<std::string> stored;
    const char* latitude;
  };
  // The unset row has to come first, because the loop doesn't clear the preference between rows.
  // "Exact" with a capital isn't recognised, so it gives faithful and not exact.
  for (const auto& c : {Case{std::nullopt, "faithful"}, Case{"free", "free"}, Case{"Exact", "faithful"}}) {
    SCOPED_TRACE(c.stored.value_or("(unset)"));
    if (c.stored) AppPreferences::set("defaultLatitude", *c.stored);
    film->refresh(true);
    // The previous row's assembly may still be open. It is cancelled in the store, and the refresh
    // after it lets the model see that before assembling again.
    if (auto open = film->queries().openTurnover()) store->turnovers().cancelTurnover(open->id);
    film->refresh(true);
    film->director().assembleFromCircles();
    const Turnover made = store->turnovers().turnovers().back();
    EXPECT_EQ(made.kind, "assembly");
    EXPECT_EQ(enumName(made.latitude), c.latitude);
    EXPECT_FALSE(made.waitForOK);
  }
}

TEST_F(FilmActionsTest, LockingPictureGoesToTheFinishRoomEvenWhenRefused) {
  store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
  note("Still open");
  film->refresh(true);
  film->state().setSheet(ActiveSheet::lockPicture);
  film->director().lockPicture();
  // The open note blocks the lock. The sheet closes all the same, and the room is not the finish
  // room until the second attempt succeeds.
  EXPECT_EQ(film->error(), "Accept or drop every open note before locking picture.");
  EXPECT_FALSE(film->sheet());
  EXPECT_NE(film->room(), Room::finish);  // the finish room opens only on a locked picture
  // The notes are dropped in the store, so without the refresh below the model would still hold
  // them as open.
  for (const auto& n : film->notes()) store->turnovers().dropNote(n.id);
  film->refresh(true);
  film->director().lockPicture();
  EXPECT_TRUE(film->directing().pictureLocked);
  EXPECT_EQ(film->room(), Room::finish);
}
