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

// A field that takes the keyboard while the rows above it are still settling
// (a check that ends, a line that wraps anew) stays in sight as they grow or
// shrink; once the view is moved by anything else, or the field is taller
// than the view, the view is left where it stands.
TEST(KitScrollView, TheFieldThatTakesTheKeyboardStaysInSightWhileTheRowsAboveItSettle) {
  KitView view(R"qml(
import QtQuick
import Korvessan.Kit
Item {
    id: root
    property real above: 200
    property real fieldHeight: 24
    KitScrollView {
        id: scroll
        objectName: "scroll"
        width: 200
        height: 100
        contentWidth: width
        contentHeight: rows.height
        Column {
            id: rows
            width: 200
            Rectangle { width: 200; height: root.above; color: "gray" }
            Rectangle { objectName: "field"; width: 200; height: root.fieldHeight; activeFocusOnTab: true }
            Rectangle { width: 200; height: 400; color: "gray" }
        }
    }
    FocusInView { flickable: scroll }
}
)qml",
               QSize(400, 300));
  ASSERT_TRUE(view.root());
  auto* scroll = qobject_cast<QQuickItem*>(view.object("scroll"));
  auto* field = qobject_cast<QQuickItem*>(view.object("field"));
  ASSERT_TRUE(scroll && field);
  const auto shown = [&] { return field->mapRectToItem(scroll, QRectF(0, 0, field->width(), field->height())); };
  const auto inSight = [&] { return shown().top() >= 0 && shown().bottom() <= scroll->height(); };
  const auto y = [&] { return scroll->property("contentY").toDouble(); };
  // A column lays its rows out as the window draws its next frame.
  const auto change = [&](const char* property, double value) {
    view.set(property, value);
    (void)view.window().grabWindow();
  };

  view.window().requestActivate();
  field->forceActiveFocus(Qt::TabFocusReason);
  view.run();
  ASSERT_TRUE(inSight()) << "the field below the fold never came into sight";
  for (const double above : {260.0, 40.0, 330.0}) {
    SCOPED_TRACE(above);
    change("above", above);
    EXPECT_TRUE(inSight()) << "the field is at " << shown().top() << " of a view " << scroll->height() << " high";
  }

  // Scrolled away by the one who reads: the view stays where it was put.
  scroll->setProperty("contentY", 0);
  view.run();
  change("above", 280);
  EXPECT_DOUBLE_EQ(y(), 0);

  // A field taller than the view is scrolled by the one who types in it.
  field->setFocus(false);
  change("fieldHeight", 300);
  change("above", 200);
  field->forceActiveFocus(Qt::TabFocusReason);
  view.run();
  scroll->setProperty("contentY", 350);
  view.run();
  change("above", 220);
  EXPECT_DOUBLE_EQ(y(), 350);
}

// A field near the end of its content, under rows that settle.
const char* fieldNearTheEnd = R"qml(
import QtQuick
import Korvessan.Kit
Item {
    id: root
    property real above: 200
    KitScrollView {
        id: scroll
        objectName: "scroll"
        width: 200
        height: 100
        contentWidth: width
        contentHeight: rows.height
        Column {
            id: rows
            width: 200
            Rectangle { width: 200; height: root.above; color: "gray" }
            Rectangle { objectName: "field"; width: 200; height: 24; activeFocusOnTab: true }
            Rectangle { width: 200; height: 10; color: "gray" }
        }
    }
    FocusInView { flickable: scroll }
}
)qml";

// Rows above that shrink put the view back inside its content on its own,
// and it still keeps the field in sight as they grow again; the window
// giving the keyboard up and taking it back to the same field leaves the
// view where the one who reads scrolled it.
TEST(KitScrollView, TheFieldIsFollowedThroughTheViewsOwnMovesAndLeftWhereTheReaderPutIt) {
  KitView view(fieldNearTheEnd, QSize(400, 300));
  ASSERT_TRUE(view.root());
  auto* scroll = qobject_cast<QQuickItem*>(view.object("scroll"));
  auto* field = qobject_cast<QQuickItem*>(view.object("field"));
  ASSERT_TRUE(scroll && field);
  const auto shown = [&] { return field->mapRectToItem(scroll, QRectF(0, 0, field->width(), field->height())); };
  const auto inSight = [&] { return shown().top() >= 0 && shown().bottom() <= scroll->height(); };
  const auto y = [&] { return scroll->property("contentY").toDouble(); };
  const auto change = [&](double above) {
    view.set("above", above);
    (void)view.window().grabWindow();
  };
  field->forceActiveFocus(Qt::TabFocusReason);
  view.run();
  ASSERT_TRUE(inSight());
  const double end = scroll->property("contentHeight").toDouble() - scroll->height();
  ASSERT_DOUBLE_EQ(y(), end) << "the field wasn't shown at the view's end";
  change(150);
  ASSERT_LT(y(), end) << "the view wasn't moved back inside its shorter content";
  change(300);
  EXPECT_TRUE(inSight()) << "the field is at " << shown().top() << " of a view " << scroll->height() << " high";

  scroll->setProperty("contentY", 0);
  view.run();
  QQuickWindow other;
  other.resize(100, 100);
  other.show();
  other.requestActivate();
  ASSERT_TRUE(view.runUntil([&] { return QGuiApplication::focusWindow() == &other; }));
  ASSERT_FALSE(field->hasActiveFocus());
  view.window().requestActivate();
  ASSERT_TRUE(view.runUntil([&] { return field->hasActiveFocus(); }));
  view.run();
  EXPECT_DOUBLE_EQ(y(), 0) << "the view went back to the field";
}

}  // namespace
}  // namespace korvessan::kit_scroll_view
