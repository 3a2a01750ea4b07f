// The cut room's window shortcuts on a film in a temporary folder: Ctrl+L
// locks the scene under the playhead, and the window's undo unlocks it.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmScreenings.hpp"
#include "app/models/FilmState.hpp"
#include "app/models/SubModels.hpp"
#include "app/models/UndoManager.hpp"
#include "app/rooms/changes/ChangesTypes.hpp"
#include "app/rooms/cut/CutRoomView.hpp"
#include "app/rooms/graphics/GraphicStageView.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/directing/AnswerInput.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingFixture.hpp"
#include "core/store/TurnoverStore.hpp"

#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

const char* commandsView = R"(
import QtQuick
import Korvessan.Cut
Item {
    id: root
    property var film
    CutRoomView { id: cut; film: root.film }
    CutKeyCommands { cut: cut }
}
)";

class CutKeyCommandsTest : public DirectingFixture {
protected:
  AppPlaces places;
  UndoManager undo;
  std::unique_ptr<FilmModel> film;
  void SetUp() override {
    DirectingFixture::SetUp();
    Changes::registerTypes();
    Graphics::registerTypes();
    Cut::registerTypes();
    film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
    film->setUndoManager(&undo);
  }
  void TearDown() override {
    film.reset();
    DirectingFixture::TearDown();
  }
  // A film without an editor opens on the editor's set-up sheet: the
  // room's keys are asked for with the room in front.
  void roomInFront() { film->state().setSheet(std::nullopt); }
  std::string summaries(int64_t since) {
    return cli("SELECT summary FROM events WHERE id > " + std::to_string(since) + " ORDER BY id;");
  }
};

TEST_F(CutKeyCommandsTest, CtrlLLocksTheSceneUnderThePlayheadAndUndoUnlocksIt) {
  const DailiesScene kitchen = store->dailies().addScene("Kitchen");
  store->dailies().setTakeScene("asset-1", kitchen.id);
  film->refresh(true);
  film->playback().setPosition(5);
  roomInFront();
  KitView view(commandsView, QSize(200, 100), QStringLiteral("rooms/cut"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  const int64_t since = lastEvent();

  QTest::keyClick(&view.window(), Qt::Key_L, Qt::ControlModifier);
  view.run();
  EXPECT_EQ(summaries(since), "Locked a scene\n");
  EXPECT_EQ(undo.undoName(), "Lock Scene");
  undo.undo();
  EXPECT_EQ(summaries(since), "Locked a scene\nUnlocked a scene\n");
  EXPECT_FALSE(film->dailies().scenes.at(0).locked);

  // Ctrl+Shift+A asks first, and only when something can be accepted.
  QTest::keyClick(&view.window(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  view.run();
  EXPECT_FALSE(film->changes().confirmAcceptAll());
  // Ctrl+Backspace opens the revert of the selected answer.
  film->changes().setSelectedAnswerNoteID("note-7");
  QTest::keyClick(&view.window(), Qt::Key_Backspace, Qt::ControlModifier);
  view.run();
  EXPECT_EQ(film->changes().revertNoteID(), "note-7");
}

// With a sheet, the command palette, the shortcuts list or a screening over
// the room the room's window keys stand back: Ctrl+L locks nothing behind them, and once
// the room shows again it locks the scene under the playhead.
TEST_F(CutKeyCommandsTest, TheKeysStandBackWhileSomethingStandsOverTheRoom) {
  const DailiesScene kitchen = store->dailies().addScene("Kitchen");
  store->dailies().setTakeScene("asset-1", kitchen.id);
  film->refresh(true);
  film->playback().setPosition(5);
  roomInFront();
  KitView view(commandsView, QSize(200, 100), QStringLiteral("rooms/cut"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  view.run();
  const int64_t since = lastEvent();

  struct Cover {
    const char* what;
    std::function<void(bool)> set;
  };
  for (const Cover& cover :
       {Cover{"a sheet",
              [&](bool on) { film->state().setSheet(on ? std::optional(ActiveSheet::lockPicture) : std::nullopt); }},
        Cover{"the command palette", [&](bool on) { film->layers().setShowCommandMenu(on); }},
        Cover{"the shortcuts list", [&](bool on) { film->layers().setShowShortcuts(on); }},
        Cover{"a screening", [&](bool on) { film->screenings().setWatchingCut(on); }}}) {
    SCOPED_TRACE(cover.what);
    cover.set(true);
    view.run();
    QTest::keyClick(&view.window(), Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(&view.window(), Qt::Key_Backspace, Qt::ControlModifier);
    view.run();
    EXPECT_EQ(summaries(since), "");
    cover.set(false);
    view.run();
  }
  QTest::keyClick(&view.window(), Qt::Key_L, Qt::ControlModifier);
  view.run();
  EXPECT_EQ(summaries(since), "Locked a scene\n");
}

// Ctrl+Shift+A on a delivered cut with two plain answers and one offering
// two options: the question is the window's one alert, with the room's
// texts; Cancel leaves every answer, "Accept 2" takes the two plain ones.
TEST_F(CutKeyCommandsTest, AcceptingEveryAnswerAsksTheWindowsAlert) {
  std::vector<std::string> ids;
  for (const char* text : {"Tighter", "Warmer", "Louder"}) ids.push_back(note(text).id);
  NoteOption a, b;
  a.label = "A";
  a.summary = "Option A";
  b.label = "B";
  b.summary = "Option B";
  auto turnover = store->turnovers().turnOver(ids, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
  store->turnovers().completeTurnover(turnover.id, std::nullopt, std::nullopt,
                                      {AnswerInput(ids[0], "Cut.", std::nullopt, 2.0, 3.0),
                                       AnswerInput(ids[1], "Two ways.", std::nullopt, 8.0, 9.0, std::vector{a, b}, "B"),
                                       AnswerInput(ids[2], "Louder.", std::nullopt, 14.0, 15.0)});
  film->refresh(true);
  ASSERT_EQ(film->verdicts().acceptableRemaining().size(), 2u);
  FakePlatform platform;
  film->platform = &platform;
  roomInFront();
  KitView view(commandsView, QSize(200, 100), QStringLiteral("rooms/cut"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  auto accepted = [&] { return cli("SELECT COUNT(*) FROM events WHERE summary LIKE 'Accepted an answer%';"); };

  struct Case {
    int answer;
    std::string accepted;
  };
  for (const Case& c : {Case{1, "0\n"}, Case{0, "2\n"}}) {
    SCOPED_TRACE(c.answer);
    platform.alerts.clear();
    platform.alertAnswer = c.answer;
    QTest::keyClick(&view.window(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(view.runUntil([&] { return !platform.alerts.empty(); }));
    view.run();
    ASSERT_EQ(platform.alerts.size(), 1u);
    const AlertRequest& alert = platform.alerts.front();
    EXPECT_EQ(alert.message, "Accept 2 answers?");
    EXPECT_EQ(alert.informative,
              "They stay in " + film->queries().watchedCut()->name + ". Answers with two options wait for your pick.");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Accept 2", "Cancel"}));
    EXPECT_FALSE(alert.destructive);
    EXPECT_FALSE(film->changes().confirmAcceptAll());
    EXPECT_EQ(accepted(), c.accepted);
  }
}

}  // namespace
