// The kit's scroll view shows the desktop's indicators along its trailing
// and bottom edges exactly while its content is larger than it, each thumb
// as long and as far along as the part of the content in view.
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace korvessan::kit_scroll_view {
namespace {

const char* scrollView = R"qml(
import QtQuick
import Korvessan.Kit
Item {
    property real contentW: 180
    property real contentH: 400
    KitScrollView {
        id: view
        objectName: "view"
        width: 200
        height: 100
        contentWidth: parent.contentW
        contentHeight: parent.contentH
        Rectangle { width: parent.parent.contentW; height: parent.parent.contentH; color: "gray" }
    }
}
)qml";

QQuickItem* childNamed(QQuickItem* from, const QString& name) {
  if (from->objectName() == name) return from;
  for (auto* child : from->childItems())
    if (auto* found = childNamed(child, name)) return found;
  return nullptr;
}

TEST(KitScrollView, IndicatorsShowWhileTheContentOverflowsAndFollowTheView) {
  struct Case {
    const char* what;
    double width, height;
    bool vertical, horizontal;
  };
  const std::vector<Case> cases = {
      {"content that fits", 180, 90, false, false},
      {"taller content", 180, 400, true, false},
      {"wider content", 800, 90, false, true},
      {"both", 800, 400, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KitView view(scrollView, QSize(400, 300));
    view.set("contentW", c.width);
    view.set("contentH", c.height);
    (void)view.window().grabWindow();
    auto* flick = qobject_cast<QQuickItem*>(view.object("view"));
    QQuickItem* vertical = childNamed(flick, "verticalIndicator");
    QQuickItem* horizontal = childNamed(flick, "horizontalIndicator");
    ASSERT_TRUE(vertical && horizontal);
    EXPECT_EQ(vertical->isVisible(), c.vertical);
    EXPECT_EQ(horizontal->isVisible(), c.horizontal);
    if (!c.vertical) continue;
    // Along the trailing edge, over the view's height.
    EXPECT_DOUBLE_EQ(vertical->x() + vertical->width(), flick->width());
    EXPECT_GT(vertical->height(), flick->height() / 2);
    QQuickItem* thumb = childNamed(vertical, "scrollThumb");
    ASSERT_TRUE(thumb);
    const double track = vertical->height() - 4;  // less its padding
    EXPECT_NEAR(thumb->height(), track * flick->height() / c.height, 1.0);
    EXPECT_NEAR(thumb->y(), 2, 0.5);
    // Scrolled to the end, the thumb reaches the end of its track.
    flick->setProperty("contentY", c.height - flick->height());
    view.run();
    (void)view.window().grabWindow();
    EXPECT_NEAR(thumb->y() + thumb->height(), vertical->height() - 2, 1.0);
  }
}

// A list held at its head: a header or top margin that grows after the list
// has laid out moves the beginning up, and a list standing at its beginning
// goes with it; one scrolled down stays where it was.
TEST(KitScrollView, AListHeldAtItsHeadFollowsItsHeadAsItGrows) {
  KitView view(R"qml(
import QtQuick
Item {
    property real headHeight: 20
    ListView {
        id: list
        objectName: "list"
        width: 200
        height: 100
        topMargin: 10
        model: 40
        header: Rectangle { width: 200; height: parent.parent.parent.headHeight; color: "gray" }
        delegate: Rectangle { width: 200; height: 30; color: "white" }
        readonly property HoldAtHead hold: HoldAtHead { flickable: list }
    }
}
)qml",
               QSize(400, 300));
  ASSERT_TRUE(view.root());
  auto* list = qobject_cast<QQuickItem*>(view.object("list"));
  ASSERT_TRUE(list);
  const auto beginning = [&] { return list->property("originY").toDouble() - list->property("topMargin").toDouble(); };
  const auto y = [&] { return list->property("contentY").toDouble(); };
  ASSERT_DOUBLE_EQ(y(), -30);
  view.set("headHeight", 69);
  EXPECT_DOUBLE_EQ(beginning(), -79);
  EXPECT_DOUBLE_EQ(y(), -79) << "the grown header went out of sight";
  list->setProperty("topMargin", 22);
  view.run();
  EXPECT_DOUBLE_EQ(y(), -91) << "the wider margin";

  list->setProperty("contentY", 200);
  view.run();
  view.set("headHeight", 120);
  EXPECT_DOUBLE_EQ(y(), 200) << "a scrolled list was taken back to its head";
}

}  // namespace
}  // namespace korvessan::kit_scroll_view
