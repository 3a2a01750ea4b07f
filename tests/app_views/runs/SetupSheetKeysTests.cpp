// The set-up sheet's own-session page: the way back to the chooser is a stop
// of the sheet's tab order, and Space or Return takes it.
#include "app/models/FilmModel.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

// Puts the sheet's setup model into its own session, then walks back out by keyboard alone. Each
// round starts focus on the done button, tabs to the way back and presses one key. The flag on the
// model is the shared state: the test raises it, and the key must lower it.
TEST(SetupSheetKeys, TabReachesTheWayBackToTheChooserAndSpaceTakesIt) {
  registerApplicationViews();
  FilmModel film;
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    Loader {
        active: root.film !== null
        sourceComponent: EditorSetupSheet { film: root.film }
    }
}
)",
               QSize(600, 700), QStringLiteral("rooms/runs"));
  view.set("film", QVariant::fromValue<QObject*>(&film));
  QObject* sheet = nullptr;
  ASSERT_TRUE(view.runUntil([&] { return (sheet = view.object(QStringLiteral("editorSetupSheet"))) != nullptr; }));
  QObject* setup = sheet->property("setupModel").value<QObject*>();
  ASSERT_TRUE(setup);
  for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
    SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Return");
    setup->setProperty("ownSession", true);
    // Both items are looked up afresh for each key, so no pointer is carried over from the page
    // the previous key closed.
    QQuickItem* done = nullptr;
    QQuickItem* back = nullptr;
    ASSERT_TRUE(view.runUntil([&] {
      done = qobject_cast<QQuickItem*>(view.object(QStringLiteral("ownDone")));
      back = qobject_cast<QQuickItem*>(view.object(QStringLiteral("backToChooser")));
      return done && back && done->width() > 0;
    }));
    done->forceActiveFocus(Qt::TabFocusReason);
    // The limit of eight tabs ends the loop when the tab order never reaches the item.
    for (int i = 0; i < 8 && !back->hasActiveFocus(); ++i) view.key(Qt::Key_Tab);
    ASSERT_TRUE(back->hasActiveFocus()) << "Tab passes the way back by";
    view.key(key);
    EXPECT_FALSE(setup->property("ownSession").toBool());
  }
}

}  // namespace
}  // namespace korvessan::testing
