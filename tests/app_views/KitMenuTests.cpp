// The kit's pop-up list stays inside the window, wherever its anchor is, so
// every entry can be clicked.
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

const char* menuView = R"(
import QtQuick
import Korvessan.Kit
Item {
    property int picked: -1
    property real anchorX: 0
    property real anchorY: 0
    function open() { menu.open() }
    Item {
        id: face
        objectName: "face"
        x: parent.anchorX
        y: parent.anchorY
        width: 22
        height: 22
    }
    GateMenu {
        id: menu
        anchor: face
        titles: ["Turn Over…", "Show Dropped Notes", "Copy Request for Your Editor"]
        onPicked: index => parent.picked = index
    }
}
)";

TEST(KitMenu, TheListStaysInTheWindowAndItsEntriesTakeClicks) {
  struct Case {
    const char* name;
    double x, y;
  };
  const std::vector<Case> cases = {
      {"an anchor at the leading edge", 10, 10},
      {"an anchor at the trailing edge", 572, 10},
      {"an anchor at the bottom corner", 572, 372},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KitView view(menuView, QSize(600, 400));
    view.set("anchorX", c.x);
    view.set("anchorY", c.y);
    view.call("open");
    // The entry's text, found by its words; its row, the column and the list hold it.
    std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
      if (item->property("text").toString() == "Copy Request for Your Editor") return item;
      for (auto* child : item->childItems())
        if (auto* found = find(child)) return found;
      return nullptr;
    };
    QQuickItem* entry = find(view.window().contentItem());
    ASSERT_TRUE(entry);
    QQuickItem* list = entry->parentItem()->parentItem()->parentItem();
    QRectF shown = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    EXPECT_GE(shown.left(), 0);
    EXPECT_LE(shown.right(), 600);
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), 400);
    view.click(entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)));
    EXPECT_EQ(view.get("picked").toInt(), 2);
  }
}

}  // namespace
