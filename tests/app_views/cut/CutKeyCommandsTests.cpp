// The cut room's window shortcuts on a film in a temporary folder: Ctrl+L
// locks the scene under the playhead, and the window's undo unlocks it.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/SubModels.hpp"
#include "app/models/UndoManager.hpp"
#include "app/rooms/changes/ChangesTypes.hpp"
#include "app/rooms/cut/CutRoomView.hpp"
#include "app/rooms/graphics/GraphicStageView.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingFixture.hpp"

#include <QTest>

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
  std::string summaries(int64_t since) {
    return cli("SELECT summary FROM events WHERE id > " + std::to_string(since) + " ORDER BY id;");
  }
};

TEST_F(CutKeyCommandsTest, CtrlLLocksTheSceneUnderThePlayheadAndUndoUnlocksIt) {
  const DailiesScene kitchen = store->dailies().addScene("Kitchen");
  store->dailies().setTakeScene("asset-1", kitchen.id);
  film->refresh(true);
  film->playback().setPosition(5);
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

}  // namespace
