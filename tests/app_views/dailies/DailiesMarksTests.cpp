// The small marks of the take grid in a window of their own: the pick mark's
// tick and the sync badge's symbols in the icon font's bold, and the
// selection bar dimming what lies on its glass rather than the glass.
#include "app_views/KitViewHarness.hpp"

#include <QFont>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

TEST(DailiesMarks, ThePickTickAndTheSyncSymbolsAreBold) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Row {
    DailiesPickMark { on: true }
    DailiesSyncBadge { names: "2A T3 2B T2"; sound: true }
}
)",
               QSize(300, 60), "rooms/dailies");
  for (const char* name : {"pickTick", "syncLink", "syncSound"}) {
    SCOPED_TRACE(name);
    auto* mark = qobject_cast<QQuickItem*>(view.object(QString::fromLatin1(name)));
    ASSERT_TRUE(mark);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->property("font").value<QFont>().weight(), QFont::Bold);
  }
}

TEST(DailiesMarks, TheSelectionBarDimsItsWordsAndButtonsNotItsGlass) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
Item {
    width: 600
    DailiesSelectionBar {
        width: 600
        grid: QtObject {
            property var bar: ({ "visible": true, "opacity": 0.7, "title": "Click a take to watch it",
                                 "circleEnabled": false, "middleEnabled": false, "usableEnabled": false })
        }
    }
}
)",
               QSize(600, 80), "rooms/dailies");
  auto* row = qobject_cast<QQuickItem*>(view.object("selectionBarRow"));
  ASSERT_TRUE(row);
  EXPECT_DOUBLE_EQ(row->opacity(), 0.7);
  for (QQuickItem* at = row->parentItem(); at && at != view.root(); at = at->parentItem()) {
    SCOPED_TRACE(at->metaObject()->className());
    EXPECT_DOUBLE_EQ(at->opacity(), 1) << "the glass under the bar is dimmed";
  }
}

}  // namespace
}  // namespace korvessan::testing
