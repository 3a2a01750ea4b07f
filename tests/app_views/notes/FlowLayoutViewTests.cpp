// The flow layout item over real child items: wrapping as the width changes,
// hidden children taking no place, and a child growing moving the others.
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

QQuickItem* item(KitView& view, const char* name) {
  return qobject_cast<QQuickItem*>(view.object(name));
}

TEST(FlowLayoutViewTest, WrapsChildrenAtItsWidthAndFollowsTheirChanges) {
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan.Pieces
Item {
    property alias flowWidth: flow.width
    property alias secondShown: b.visible
    property alias firstWidth: a.implicitWidth
    FlowLayout {
        id: flow
        objectName: "flow"
        width: 200
        spacing: 5
        lineSpacing: 4
        Rectangle { id: a; objectName: "a"; implicitWidth: 90; implicitHeight: 20 }
        Rectangle { id: b; objectName: "b"; implicitWidth: 90; implicitHeight: 30 }
        Rectangle { id: c; objectName: "c"; implicitWidth: 60; implicitHeight: 20 }
    }
})"),
               QSize(400, 200), QStringLiteral("rooms/notes"));
  ASSERT_TRUE(view.root());
  auto* flow = item(view, "flow");
  ASSERT_TRUE(flow);
  // 90 + 5 + 90 fits 200; the third wraps.
  EXPECT_EQ(flow->property("lineCount").toInt(), 2);
  EXPECT_EQ(item(view, "a")->position(), QPointF(0, 5));
  EXPECT_EQ(item(view, "b")->position(), QPointF(95, 0));
  EXPECT_EQ(item(view, "c")->position(), QPointF(0, 34));
  EXPECT_EQ(flow->implicitHeight(), 54);
  EXPECT_EQ(flow->implicitWidth(), 250);  // all on one line

  // Each change is placed at the window's next frame.
  const auto lines = [&](int n) { return view.runUntil([&] { return flow->property("lineCount").toInt() == n; }); };
  view.set("flowWidth", 100);
  EXPECT_TRUE(lines(3));
  EXPECT_EQ(item(view, "c")->position(), QPointF(0, 58));

  // A hidden child takes no place.
  view.set("secondShown", false);
  EXPECT_TRUE(lines(2));
  EXPECT_EQ(item(view, "c")->position(), QPointF(0, 24));

  // A child growing moves the ones after it.
  view.set("flowWidth", 400);
  EXPECT_TRUE(lines(1));
  view.set("firstWidth", 120);
  EXPECT_TRUE(view.runUntil([&] { return item(view, "a")->width() == 120; }));
  EXPECT_EQ(item(view, "c")->position(), QPointF(125, 0));
  EXPECT_EQ(item(view, "a")->size(), QSizeF(120, 20));
}

// Made inside a list's delegate, the layout has its height once made: a row
// that grew at the next frame made the note list drop and build it again
// without end.
TEST(FlowLayoutViewTest, HasItsSizeAsSoonAsItIsMade) {
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan.Pieces
Item {
    property real madeHeight: -1
    property real madeWidth: -1
    Component {
        id: made
        FlowLayout {
            width: 100
            spacing: 5
            lineSpacing: 4
            Rectangle { implicitWidth: 90; implicitHeight: 20 }
            Rectangle { implicitWidth: 60; implicitHeight: 30 }
        }
    }
    Component.onCompleted: {
        const flow = made.createObject(this);
        madeHeight = flow.implicitHeight;
        madeWidth = flow.children[1].x + flow.children[1].width;
    }
})"),
               QSize(200, 200), QStringLiteral("rooms/notes"));
  ASSERT_TRUE(view.root());
  EXPECT_EQ(view.root()->property("madeHeight").toReal(), 54);
  EXPECT_EQ(view.root()->property("madeWidth").toReal(), 60);
}

}  // namespace
}  // namespace korvessan::testing
