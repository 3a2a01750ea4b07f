// The screening's controls hiding while the film plays: the dock and the
// titlebar fade out frame by frame from the look they had, their buttons
// never dimmed to the disabled look, and hidden they take no click.
#include "app/kit/ShellClock.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmScreenings.hpp"
#include "app/rooms/cut/ScreeningFixtures.hpp"
#include "app/rooms/cut/ScreeningStage.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace korvessan::testing {
namespace {

const char* stageScene = R"(
import QtQuick
import Korvessan
import Korvessan.Shell
Item {
    id: root
    property var film: null
    FilmWindowView { id: window; film: root.film }
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: ScreeningStage { view: window }
    }
}
)";

// The kit's buttons under an item, by the properties only they have.
void buttonsUnder(QQuickItem* at, std::vector<QQuickItem*>& out) {
  if (at->property("iconOnly").isValid() && at->property("keyHintCap").isValid()) out.push_back(at);
  for (auto* child : at->childItems()) buttonsUnder(child, out);
}

TEST(ScreeningChrome, HidingFadesTheControlsFromFullOpacityAndHiddenTheyTakeNoClick) {
  registerApplicationViews();
  SteppedAnimationTime time;
  auto film = ScreeningFixtures::screening(2, 72);
  film->playback().setPlaying(true);
  KitView view(QString::fromUtf8(stageScene), QSize(1440, 900), QStringLiteral("rooms/cut"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* dock = nullptr;
  QQuickItem* titlebar = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    time.step(16);
    dock = qobject_cast<QQuickItem*>(view.object("screeningDock"));
    titlebar = qobject_cast<QQuickItem*>(view.object("watchTitlebar"));
    return dock && titlebar && dock->width() > 0;
  }));
  auto* stage = qobject_cast<ScreeningStage*>(view.object("screeningStage")->property("state_").value<QObject*>());
  ASSERT_TRUE(stage);
  // The idle wait on a clock of the test's own.
  auto clock = std::make_shared<ManualClock>();
  clock->advance(1e9);  // well after the wake-ups on the steady clock
  stage->setClock(clock, [c = clock.get()] { return c->now(); });
  ScreeningDesk desk;
  desk.screenReader = [] { return false; };
  desk.hidePointer = [](bool) {};
  desk.keyWindow = [] { return nullptr; };
  stage->setDesk(desk);
  stage->wake();
  for (int i = 0; i < 30; ++i) time.step(16), view.run();
  ASSERT_TRUE(stage->chromeVisible());
  ASSERT_EQ(dock->opacity(), 1);

  std::vector<QQuickItem*> buttons;
  buttonsUnder(dock, buttons);
  buttonsUnder(titlebar, buttons);
  ASSERT_GE(buttons.size(), 3u);
  // The pointer on the titlebar's end button, then still.
  const QPointF rest = view.centre("backToNotes");
  view.move(rest);
  clock->advance(2);
  ASSERT_FALSE(stage->chromeVisible()) << "the controls did not hide while the film played";
  double last = 1;
  int between = 0;
  for (int frame = 0; frame < 40 && (dock->opacity() > 0 || titlebar->opacity() > 0); ++frame) {
    SCOPED_TRACE(frame);
    view.run();
    for (QQuickItem* button : buttons)
      ASSERT_EQ(button->opacity(), 1) << button->objectName().toStdString() << " drawn disabled while it fades";
    EXPECT_LE(dock->opacity(), last);
    EXPECT_EQ(dock->opacity(), titlebar->opacity());
    if (dock->opacity() > 0 && dock->opacity() < 1) ++between;
    last = dock->opacity();
    time.step(16);
  }
  EXPECT_EQ(dock->opacity(), 0);
  EXPECT_GE(between, 5) << "the controls went without fading";

  // Hidden, a button takes no click: it falls to the picture, which pauses.
  // The pointer rests where it was when the controls hid.
  view.click(rest);
  EXPECT_TRUE(film->screenings().watchingCut()) << "a hidden button took a click";
  EXPECT_FALSE(film->playback().playing()) << "the click did not reach the picture";
}

}  // namespace
}  // namespace korvessan::testing
