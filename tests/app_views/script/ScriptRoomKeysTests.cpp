// The script page's window keys in the film window: while a sheet stands
// over the page they stand back, so Ctrl+G steps no find hit behind it;
// with the sheet gone they work again.
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/rooms/prep/PrepFixtures.hpp"
#include "app/rooms/prep/PrepSamples.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>

namespace korvessan::testing {
namespace {

// Opens a whole film window on a script, starts a find on its page and presses Ctrl+G twice, once
// with a sheet up and once after it has gone. The page's counter text is the witness: it must hold
// still the first time and move on one hit the second. The scene's loader stays idle until a film
// is set, so the window is never built around a null one.
const char* scriptKeysWindow = R"qml(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: FilmWindow { film: root.film }
    }
}
)qml";

TEST(ScriptRoomKeys, CtrlGStandsBackWhileASheetIsOverThePage) {
  registerApplicationViews();
  // Declared before the view, so the view and its bindings are destroyed before the film they
  // point to.
  std::unique_ptr<FilmModel> film = PrepFixtures::film(Room::script, PrepFixtures::script(INT_MAX, 1), std::nullopt);
  KitView view(QString::fromUtf8(scriptKeysWindow), QSize(1440, 900), QStringLiteral("shell"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QObject* room = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    room = view.object(QStringLiteral("scriptRoom"));
    return room && room->property("view").value<QObject*>() &&
           room->property("view").value<QObject*>()->property("shows").toString() == "page";
  }));
  QObject* page = room->property("view").value<QObject*>();
  // Window shortcuts answer only in the active window.
  view.window().requestActivate();
  page->setProperty("find", QStringLiteral("the"));
  view.run();
  // With a single hit the counter could not move on to a second, and neither key press would prove
  // anything.
  ASSERT_GE(page->property("hitCount").toInt(), 2);
  const QString first = page->property("counter").toString();
  ASSERT_TRUE(first.startsWith("1 of ")) << first.toStdString();

  film->state().setSheet(ActiveSheet::brief);
  ASSERT_TRUE(view.runUntil([&] { return view.object(QStringLiteral("briefSheet")) != nullptr; }));
  view.run();
  QTest::keyClick(&view.window(), Qt::Key_G, Qt::ControlModifier);
  view.run();
  EXPECT_EQ(page->property("counter").toString(), first) << "the page behind the sheet took the key";

  film->state().setSheet(std::nullopt);
  ASSERT_TRUE(view.runUntil([&] { return view.object(QStringLiteral("briefSheet")) == nullptr; }));
  view.run();
  QTest::keyClick(&view.window(), Qt::Key_G, Qt::ControlModifier);
  // This also gives the earlier check its worth: the same key does step the find once no sheet is
  // up.
  ASSERT_TRUE(view.runUntil([&] { return page->property("counter").toString().startsWith("2 of "); }));
}

}  // namespace
}  // namespace korvessan::testing
