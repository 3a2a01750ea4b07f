#include "app/AppTestSupport.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmModel.hpp"
#include "core/directing/AnswerInput.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/RunStore.hpp"
#include "core/store/TurnoverStore.hpp"

#include <gtest/gtest.h>
#include <QSignalSpy>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// A film whose editor answered three notes in Cut 2 at 2–3 s, 8–9 s and
// 14–15 s of the 20-second cut; with handles of 1 s the reel holds three
// changes: 1–4, 7–10 and 13–16.
class FilmChangesTest : public DirectingFixture {
protected:
  AppPlaces places;
  UndoManager undo;
  std::unique_ptr<FilmModel> film;
  std::vector<std::string> answered;

  void SetUp() override {
    DirectingFixture::SetUp();
    AppPreferences::set("handleSeconds", 1.0);
    std::vector<std::string> ids;
    for (const char* text : {"Tighter", "Warmer", "Louder"}) ids.push_back(note(text).id);
    auto turnover = store->turnovers().turnOver(ids, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
    store->turnovers().completeTurnover(
        turnover.id, std::nullopt, std::nullopt,
        {AnswerInput(ids[0], "Cut.", std::nullopt, 2.0, 3.0), AnswerInput(ids[1], "Warmed.", std::nullopt, 8.0, 9.0),
         AnswerInput(ids[2], "Louder.", std::nullopt, 14.0, 15.0)});
    answered = ids;
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
  }
  // The application's record of the agent programs outlives the test: leave
  // its choices as they were.
  void TearDown() override {
    EditorSetup::put(applicationEditorPrograms(), "editorRunsOn", std::nullopt);
    EditorSetup::put(applicationEditorPrograms(), "filmQuality", std::nullopt);
  }
  std::string stateOf(const std::string& id) { return payload("comments", id).value("noteState", std::string()); }
};

}  // namespace

TEST_F(FilmChangesTest, TheReelPlaysEachChangeToItsEndAndStopsAfterTheLast) {
  ASSERT_EQ(film->changes().changeReel(film->queries().watchedCut()).size(), 3u);
  EXPECT_EQ(film->changes().changesDuration(film->queries().watchedCut()), 9.0);
  film->changes().playChanges();
  EXPECT_TRUE(film->changes().playingChanges());
  EXPECT_TRUE(film->playback().playing());
  EXPECT_EQ(film->changes().changeIndex(), 0);
  EXPECT_EQ(film->playback().position(), 1);
  // Ticks inside a change do nothing; past its end the next one plays.
  for (const auto& [at, index, position] :
       {std::tuple{3.5, 0, 3.5}, std::tuple{4.0, 1, 7.0}, std::tuple{9.99, 1, 9.99}, std::tuple{10.0, 2, 13.0}}) {
    SCOPED_TRACE(at);
    film->playback().setPosition(at);
    film->changes().tickChanges();
    EXPECT_EQ(film->changes().changeIndex(), index);
    EXPECT_EQ(film->playback().position(), position);
  }
  film->playback().setPosition(16);
  film->changes().tickChanges();
  EXPECT_EQ(film->changes().changeIndex(), 3);
  EXPECT_FALSE(film->changes().playingChanges());
  EXPECT_FALSE(film->playback().playing());
  // Ticks after the reel stopped change nothing.
  film->changes().tickChanges();
  EXPECT_EQ(film->changes().changeIndex(), 3);

  // Back from index 0 stays at the first change.
  film->changes().playChanges();
  film->changes().previousChange();
  EXPECT_EQ(film->changes().changeIndex(), 0);
  EXPECT_EQ(film->playback().position(), 1);
  // Moving on always tells, even through an index already seen.
  QSignalSpy index(&film->changes(), &FilmChanges::changeIndexChanged);
  film->changes().nextChange();
  EXPECT_EQ(index.count(), 1);
  EXPECT_EQ(film->playback().position(), 7);
  EXPECT_TRUE(film->changes().playingChanges());
}

TEST_F(FilmChangesTest, OpeningTheReelAtANotesAnswer) {
  film->screenings().setWatchingCut(true);
  film->changes().openChangesReel(answered[1]);
  EXPECT_FALSE(film->screenings().watchingCut());
  EXPECT_TRUE(film->changes().reelOpen());
  EXPECT_EQ(film->room(), Room::cut);
  EXPECT_EQ(film->changes().changeIndex(), 1);
  EXPECT_EQ(film->playback().position(), 7);
  film->changes().closeReel();
  EXPECT_FALSE(film->changes().reelOpen());
  EXPECT_FALSE(film->changes().playingChanges());
}

TEST(FilmChangesReel, AFilmWithoutAKeptCutStaysInItsRoomAndOpensNoReel) {
  FilmModel film;
  film.state().setRoom(Room::dailies);
  film.changes().openChangesReel(std::nullopt);
  EXPECT_EQ(film.room(), Room::dailies);
  EXPECT_FALSE(film.changes().reelOpen());
}

TEST_F(FilmChangesTest, AcceptAndReplyUndoOnlyWhatTheStoreTook) {
  film->changes().acceptAnswer(answered[0]);
  EXPECT_EQ(stateOf(answered[0]), "accepted");
  EXPECT_EQ(undo.undoName(), "Accept");
  undo.undo();
  EXPECT_EQ(stateOf(answered[0]), "answered");
  EXPECT_FALSE(undo.canRedo());

  // Accepted earlier; a failed accept of a note without an answer must not
  // offer an undo that would take the earlier accept back.
  film->changes().acceptAnswer(answered[1]);
  undo.removeAll();
  const std::string unanswered = note("Not yet").id;
  film->refresh(true);
  film->changes().acceptAnswer(unanswered);
  EXPECT_EQ(film->error(), "This note has no answer yet.");
  EXPECT_FALSE(undo.canUndo());
  EXPECT_EQ(stateOf(answered[1]), "accepted");

  const auto before = store->notes().comment(answered[2]);
  film->changes().reopen(answered[2], "Still too quiet");
  EXPECT_EQ(stateOf(answered[2]), "reopened");
  EXPECT_EQ(undo.undoName(), "Reply");
  undo.undo();
  EXPECT_EQ(stateOf(answered[2]), "answered");
  EXPECT_EQ(store->notes().comment(answered[2]).replies.size(), before.replies.size());

  undo.removeAll();
  film->changes().reopen(answered[0], "");
  EXPECT_EQ(film->error(), "Say what's not right yet.");
  EXPECT_FALSE(undo.canUndo());
}

TEST_F(FilmChangesTest, PickingAnOptionUndoesToWhatWasThere) {
  // Looks keep no versions, so picking changes only the pick.
  const std::string id = answered[0];
  auto withOptions = [&](std::optional<std::string> inCut, std::optional<std::string> pick) {
    rewriteNote(id, [&](ReviewComment& c) {
      auto& a = c.answers->back();
      a.options = std::vector<NoteOption>{{"A", "Warm", std::nullopt, std::nullopt, std::nullopt},
                                          {"B", "Cool", std::nullopt, std::nullopt, std::nullopt}};
      a.inCut = inCut;
      a.pick = pick;
    });
    film->refresh(true);
    undo.removeAll();
  };
  auto answerOf = [&] { return *store->notes().comment(id).latestAnswer(); };

  // A in the cut, no pick: the undo of using B puts A back without recording it.
  withOptions("A", std::nullopt);
  EXPECT_TRUE(film->changes().pickOption(id, "B"));
  EXPECT_EQ(answerOf().pick, "B");
  EXPECT_EQ(undo.undoName(), "Use B");
  undo.undo();
  EXPECT_FALSE(answerOf().pick);
  EXPECT_FALSE(undo.canRedo());

  // Picked A before: the undo of B records A again.
  withOptions(std::nullopt, "A");
  EXPECT_TRUE(film->changes().pickOption(id, "B"));
  undo.undo();
  EXPECT_EQ(answerOf().pick, "A");

  // The same pick again: no step.
  withOptions(std::nullopt, "A");
  EXPECT_TRUE(film->changes().pickOption(id, "A"));
  EXPECT_FALSE(undo.canUndo());

  EXPECT_FALSE(film->changes().pickOption(id, "C"));
  EXPECT_EQ(film->error(), "This answer has no option C.");
}

TEST_F(FilmChangesTest, TakingTheNotesBackCancelsTheOpenTurnover) {
  const auto n = note("Again");
  auto open = store->turnovers().turnOver({n.id}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
  film->editor().chooseEditor(EditorRunsOn::yourOwn);
  film->refresh(true);
  film->changes().takeNotesBack();
  EXPECT_FALSE(film->queries().openTurnover());
  EXPECT_FALSE(film->error());
  // Nothing open: nothing happens.
  film->changes().takeNotesBack();
  EXPECT_FALSE(film->error());
}

TEST_F(FilmChangesTest, ARunOfTheTurnoverIsStoppedBeforeItsNotesComeBack) {
  const auto n = note("Again");
  auto open = store->turnovers().turnOver({n.id}, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
  EditorRun run;
  run.id = "run-1";
  run.job = EditorJob::turnover;
  run.state = EditorRunState::queued;
  run.program = "codex";
  run.turnoverID = open.id;
  store->runs().saveRun(run);
  film->editor().chooseEditor(EditorRunsOn::codex);
  film->refresh(true);
  film->changes().takeNotesBack();
  EXPECT_FALSE(film->error());
  EXPECT_FALSE(film->queries().openTurnover());
  EXPECT_EQ(store->runs().run("run-1")->state, EditorRunState::stopped);
  EXPECT_EQ(cli("SELECT summary FROM events WHERE kind = 'turnover.updated' ORDER BY id DESC LIMIT 1;"),
            "Took the notes back\n");
}
