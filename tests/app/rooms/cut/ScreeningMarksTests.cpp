// Marks dropped during a screening on a real film: the stage's mark makes a
// draft note, the "Mark" chain on the window's undo manager drops and
// restores it in the store, and the toast's Undo goes through that chain.

#include "app/AppTestSupport.hpp"
#include "app/kit/Announcer.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/cut/ScreeningMarks.hpp"
#include "app/rooms/cut/ScreeningStage.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DirectingFixture.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

class RecordingAnnouncer : public Announcer {
public:
  std::vector<std::string> said;
  void announce(const std::string& words) override { said.push_back(words); }
};

class ScreeningMarksTest : public DirectingFixture {
protected:
  AppPlaces places;
  UndoManager undo;
  std::unique_ptr<FilmModel> film;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<RecordingAnnouncer> announcer = std::make_shared<RecordingAnnouncer>();
  ScreeningStage stage;

  void SetUp() override {
    DirectingFixture::SetUp();
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
    film->state().setRoom(Room::cut);
    Announcer::setCurrent(announcer);
    stage.setClock(clock, [c = clock.get()] { return c->now(); });
    ScreeningDesk desk;
    desk.screenReader = [] { return false; };
    desk.hidePointer = [](bool) {};
    desk.keyWindow = [] { return nullptr; };
    stage.setDesk(desk);
    film->screenings().watchThrough();
    stage.setFilm(film.get());
    stage.appear();
  }
  void TearDown() override {
    Announcer::setCurrent(nullptr);
    DirectingFixture::TearDown();
  }
  std::string stateOf(const std::string& id) { return payload("comments", id).value("noteState", std::string()); }
  std::string eventsSince(int64_t since) {
    return cli("SELECT summary FROM events WHERE id > " + std::to_string(since) + " ORDER BY id;");
  }
};

}  // namespace

TEST_F(ScreeningMarksTest, DroppingUndoingAndRedoingAMarkDropsAndRestoresItsDraft) {
  film->playback().setPosition(4.5);
  film->layers().setToast(Toast::make("Something else", ""));
  stage.dropMark();
  ASSERT_EQ(film->screenings().screeningMarkIDs().size(), 1u);
  const std::string id = film->screenings().screeningMarkIDs().front();
  EXPECT_EQ(stateOf(id), "draft");
  // Only the stage's own toast shows.
  EXPECT_FALSE(film->layers().toast());
  EXPECT_EQ(stage.toastMarkID(), id);
  EXPECT_EQ(undo.undoName(), "Mark");
  EXPECT_EQ(announcer->said, std::vector<std::string>{"Mark 1 at 4 seconds"});

  const int64_t since = lastEvent();
  undo.undo();
  EXPECT_EQ(stateOf(id), "dropped");
  EXPECT_TRUE(film->screenings().screeningMarkIDs().empty());
  EXPECT_EQ(stage.markCount(), 0);
  EXPECT_EQ(undo.redoName(), "Mark");
  undo.redo();
  EXPECT_EQ(eventsSince(since), "Dropped a note\nRestored a note\n");
  EXPECT_EQ(stateOf(id), "draft");
  EXPECT_EQ(film->screenings().screeningMarkIDs(), std::vector<std::string>{id});
  EXPECT_EQ(stage.markCount(), 1);
  // The chain goes on without end.
  EXPECT_EQ(undo.undoName(), "Mark");
  undo.undo();
  EXPECT_EQ(stateOf(id), "dropped");
  undo.redo();
  EXPECT_EQ(stateOf(id), "draft");
}

TEST_F(ScreeningMarksTest, TheToastsUndoGoesThroughTheStackOnlyWhenAMarkIsOnTop) {
  film->playback().setPosition(3);
  stage.dropMark();
  const std::string first = film->screenings().screeningMarkIDs().back();
  // After undoing a mark, the one-second rule compares with the mark before.
  film->playback().setPosition(6);
  stage.dropMark();
  const std::string second = film->screenings().screeningMarkIDs().back();
  stage.undoMark(QString::fromStdString(second));
  EXPECT_FALSE(stage.toastMarkID());
  EXPECT_EQ(stateOf(second), "dropped");
  EXPECT_EQ(undo.redoName(), "Mark");
  film->playback().setPosition(6.3);
  stage.dropMark();
  EXPECT_EQ(film->screenings().screeningMarkIDs().size(), 2u);

  // Another step on top: the mark is undone directly, not that step; the
  // mark's own way back goes on top of it.
  int other = 0;
  undo.registerUndo(
      film.get(), [&other] { ++other; }, "Something Else");
  stage.undoMark(QString::fromStdString(first));
  EXPECT_EQ(stateOf(first), "dropped");
  EXPECT_EQ(other, 0);
  EXPECT_EQ(undo.undoName(), "Mark");
  undo.undo();
  EXPECT_EQ(stateOf(first), "draft");
  EXPECT_EQ(undo.undoName(), "Something Else");
}

TEST_F(ScreeningMarksTest, RestoringANoteTheStoreLacksSaysSoAndKeepsTheChain) {
  film->playback().setPosition(2);
  stage.dropMark();
  const int steps = undo.undoCount();
  const int token = stage.toastToken();
  // Restoring a note the store does not have says so and still rejoins the marks.
  ScreeningMarks::redo(*film, "no-such-note");
  EXPECT_EQ(film->error(), "Note not found.");
  EXPECT_EQ(film->screenings().screeningMarkIDs().back(), "no-such-note");
  EXPECT_EQ(stage.markCount(), 1);  // the unknown id counts as no mark
  EXPECT_EQ(undo.undoCount(), steps + 1);
  EXPECT_EQ(stage.toastToken(), token);
}
