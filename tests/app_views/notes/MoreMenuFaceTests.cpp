// The More menu's face as drawn: its dots in the secondary ink at rest and
// under the pointer alike, where the ghost's fill alone answers the hover.
#include "app_views/KitViewHarness.hpp"

#include <QColor>

#include <gtest/gtest.h>

#include <functional>

namespace korvessan::testing {
namespace {

TEST(MoreMenuFace, TheDotsKeepTheSecondaryInkUnderThePointer) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan.Kit
import Korvessan.Notes
Item {
    property color secondary: Gate.text.secondary
    MoreMenu { objectName: "more"; x: 20; y: 20; label: "More"; items: [{ title: "Show Dropped Notes" }] }
}
)",
               QSize(120, 80), "rooms/notes");
  ASSERT_TRUE(view.root());
  auto* more = qobject_cast<QQuickItem*>(view.object("more"));
  ASSERT_TRUE(more);
  QQuickItem* dots = nullptr;
  std::function<void(QQuickItem*)> find = [&](QQuickItem* at) {
    if (!dots && at->property("symbol").toString() == "ellipsis") dots = at;
    for (auto* c : at->childItems()) find(c);
  };
  find(more);
  ASSERT_TRUE(dots);
  auto* face = qobject_cast<QQuickItem*>(view.object("moreMenuButton"));
  ASSERT_TRUE(face);
  const QColor secondary = view.root()->property("secondary").value<QColor>();
  EXPECT_EQ(dots->property("color").value<QColor>().rgba(), secondary.rgba());
  view.move(more->mapToScene(QPointF(11, 11)));
  ASSERT_TRUE(view.runUntil([&] { return face->property("hovered").toBool(); }));
  // Past the hover's fade.
  view.runUntil([] { return false; }, {}, 400);
  EXPECT_EQ(dots->property("color").value<QColor>().rgba(), secondary.rgba());
}

}  // namespace
}  // namespace korvessan::testing
