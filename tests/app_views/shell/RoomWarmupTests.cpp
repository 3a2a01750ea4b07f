// A room made ahead of its showing: once, unseen, at the window's size,
// after the window's first frame, and thrown away; never once the room was
// shown, nor where pictures are drawn.
#include "app/shell/RoomWarmup.hpp"
#include "app/shell/ShellTypes.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace korvessan::testing {
namespace {

// The room counts its makings and its goings on the scene's root.
const QString warmupScene = QStringLiteral(R"(
import QtQuick
import Korvessan.Shell
Item {
    id: root
    property bool armed: false
    property bool shown: false
    property int made: 0
    property int gone: 0
    property real madeWidth: 0
    property bool warmed: warmup.warmed
    Component {
        id: room
        Item {
            objectName: "warmedRoom"
            Component.onCompleted: { root.made += 1; root.madeWidth = width; }
            Component.onDestruction: root.gone += 1
        }
    }
    RoomWarmup { id: warmup; room: room; armed: root.armed; roomShown: root.shown }
}
)");

bool inTree(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return true;
  for (QQuickItem* child : item->childItems())
    if (inTree(child, name)) return true;
  return false;
}

TEST(RoomWarmup, IsMadeOnceUnseenAfterTheFirstFrameAndNeverOnceShown) {
  Shell::registerTypes();
  struct Case {
    const char* name;
    std::function<void(KitView&)> act;
    int made;            // after the act
    int madeArmedAfter;  // and after it is armed (again), the room not shown
  };
  const std::vector<Case> cases = {
      {"armed: made once at the window's size, then gone", [](KitView& v) { v.set("armed", true); }, 1, 1},
      {"shown before its turn: never made", [](KitView& v) { v.set("shown", true); }, 0, 0},
      {"not armed: made only once armed", [](KitView&) {}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitView view(warmupScene, QSize(700, 500), QStringLiteral("shell"));
    // Each phase waits for its makings to go, or longer than a warming takes to come.
    bool shownOnce = false;
    auto phase = [&](int made) {
      view.window().requestUpdate();
      view.runUntil([&] { return made > 0 && view.get("gone").toInt() == made; }, {}, 900);
      EXPECT_EQ(view.get("made").toInt(), made);
      EXPECT_EQ(view.get("gone").toInt(), made);
      // Warmed once made, or once the room was shown for real.
      EXPECT_EQ(view.get("warmed").toBool(), made > 0 || shownOnce);
      EXPECT_FALSE(inTree(view.window().contentItem(), QStringLiteral("warmedRoom")));
    };
    c.act(view);
    shownOnce = view.get("shown").toBool();
    phase(c.made);
    if (c.made) {
      EXPECT_EQ(view.get("madeWidth").toDouble(), 700);
    }
    view.set("shown", false);
    view.set("armed", false);
    view.set("armed", true);
    phase(c.madeArmedAfter);
  }
}

TEST(RoomWarmup, WhereScenesAreDrawnNothingIsMade) {
  Shell::registerTypes();
  RoomWarmup::setEnabled(false);
  KitView view(warmupScene, QSize(700, 500), QStringLiteral("shell"));
  view.set("armed", true);
  view.window().requestUpdate();
  view.runUntil([] { return false; }, {}, 900);
  RoomWarmup::setEnabled(true);
  EXPECT_EQ(view.get("made").toInt(), 0);
  EXPECT_FALSE(view.get("warmed").toBool());
}

}  // namespace
}  // namespace korvessan::testing
