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
  EXPECT_TRUE(view.runUntil([&] { return item(view, "c")->position() == QPointF(125, 0); }));
  EXPECT_EQ(item(view, "c")->position(), QPointF(125, 0));
  EXPECT_EQ(item(view, "a")->size(), QSizeF(120, 20));
}

// Made inside a list's delegate, the layout has its height once made: a row
// that grew at the next frame made the note list drop and build it again
// without end.
// A Repeater is not one of the flow's children, wherever it stands: its
// chips are, spaced 5 apart within and between lines, and a caption the
// view sets 20 high stays 20 on a line of its own.
TEST(FlowLayoutViewTest, CountsARepeatersItemsNotTheRepeaterAndKeepsTheSizesItsChildrenAreGiven) {
  struct Case {
    const char* what;
    const char* children;
    double width;
    std::vector<std::pair<const char*, QPointF>> places;
    double height;
    int lines;
  };
  const Case cases[] = {
      {"a Repeater between a chip and a caption, one line",
       R"(Rectangle { objectName: "first"; implicitWidth: 40; implicitHeight: 20 }
          Repeater { model: 2; Rectangle { objectName: "chip" + index; implicitWidth: 30; implicitHeight: 20 } }
          Text { objectName: "caption"; height: 20; text: "Everything else"; font.pixelSize: 11 })",
       400,
       {{"chip0", QPointF(45, 0)}, {"chip1", QPointF(80, 0)}, {"caption", QPointF(115, 0)}},
       20,
       1},
      {"the caption wrapped onto a line of its own keeps its 20",
       R"(Rectangle { objectName: "first"; implicitWidth: 40; implicitHeight: 20 }
          Repeater { model: 2; Rectangle { objectName: "chip" + index; implicitWidth: 30; implicitHeight: 20 } }
          Text { objectName: "caption"; height: 20; text: "Everything else keeps cutting."; font.pixelSize: 11 })",
       120,
       {{"chip1", QPointF(80, 0)}, {"caption", QPointF(0, 25)}},
       45,
       2},
      {"a Repeater last: no spacing after its items and no line of its own",
       R"(Rectangle { objectName: "first"; implicitWidth: 40; implicitHeight: 20 }
          Repeater { model: 2; Rectangle { objectName: "chip" + index; implicitWidth: 30; implicitHeight: 20 } })",
       110,
       {{"chip1", QPointF(80, 0)}},
       20,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan.Pieces
Item {
    FlowLayout {
        objectName: "flow"
        width: %1
        spacing: 5
        lineSpacing: 5
        %2
    }
})")
                     .arg(c.width)
                     .arg(QString::fromUtf8(c.children)),
                 QSize(400, 200), QStringLiteral("rooms/notes"));
    ASSERT_TRUE(view.root());
    auto* flow = item(view, "flow");
    ASSERT_TRUE(flow);
    view.run();
    for (const auto& [name, at] : c.places) {
      SCOPED_TRACE(name);
      auto* child = item(view, name);
      ASSERT_TRUE(child);
      EXPECT_EQ(child->position(), at);
    }
    if (auto* caption = item(view, "caption")) {
      EXPECT_EQ(caption->height(), 20);
    }
    EXPECT_EQ(flow->property("lineCount").toInt(), c.lines);
    EXPECT_EQ(flow->implicitHeight(), c.height);
  }
}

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
