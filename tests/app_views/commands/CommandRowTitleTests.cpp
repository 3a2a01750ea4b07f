// A palette row whose title is longer than its room: the title ends in an
// ellipsis before the row's keys, on one line.
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

#include <QQuickItem>

#include <algorithm>

namespace korvessan::testing {
namespace {

// Loads one palette row, 320 wide, from inline QML with a title far too long for it and two keys,
// then measures the title's visible text against the keys. Both edges are mapped into the row's
// own coordinates, so nesting inside the row does not skew the comparison.
const char* rowScene = R"(
import QtQuick
import Korvessan
Item {
    CommandRowView {
        objectName: "row"
        width: 320
        row: ({ "title": "Show every take of the second day of the shoot in the dailies room",
                "sub": "", "disabled": false, "reason": "", "keys": ["Ctrl", "L"], "caption": "",
                "icon": "film", "number": "12", "spoken": "",
                "runs": [{ "text": "Show every take of the second day of the shoot in the dailies room", "hit": false }] })
    }
}
)";

TEST(CommandRowTitle, ALongTitleEndsInAnEllipsisBeforeTheKeys) {
  registerApplicationViews();
  KitView view(rowScene, QSize(400, 100), QStringLiteral("commands"));
  ASSERT_TRUE(view.root());
  auto* row = qobject_cast<QQuickItem*>(view.object(QStringLiteral("row")));
  auto* title = qobject_cast<QQuickItem*>(view.object(QStringLiteral("commandTitle")));
  auto* keys = qobject_cast<QQuickItem*>(view.object(QStringLiteral("commandKeys")));
  ASSERT_TRUE(row && title && keys);
  // Stays false if the loop finds no visible text, so an empty title cannot pass on the strength
  // of a right edge left at 0.
  bool cut = false;
  double right = 0;
  for (QQuickItem* run : title->childItems()) {
    // The class is matched by name because QQuickText is declared only in Qt's private headers.
    if (!run->isVisible() || !run->inherits("QQuickText")) continue;
    cut = cut || run->property("truncated").toBool();
    right = std::max(right, run->mapToItem(row, QPointF(run->width(), 0)).x());
  }
  EXPECT_TRUE(cut) << "the title was clipped rather than cut with an ellipsis";
  // The gap must be 12 or more: with keys starting at 250, the text may end at 238 at the latest.
  EXPECT_LE(right, keys->mapToItem(row, QPointF(0, 0)).x() - 12);
}

}  // namespace
}  // namespace korvessan::testing
