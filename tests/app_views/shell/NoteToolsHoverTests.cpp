// The note tools are the kit's ghost buttons: a fill comes up under the
// pointer and goes when it leaves, the lit tool's wash standing beneath.
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

#include <QQuickItem>

namespace korvessan::testing {
namespace {

// The view property is a plain object with the fields and functions the tools are given here.
// drawingStretch is true and drawingRegion false, so the scene has one drawing mode on and one
// off.
const char* toolsScene = R"(
import QtQuick
import Korvessan
Item {
    NoteTools {
        x: 20
        y: 20
        view: ({ "stage": { "toolsDisabled": false, "stretchHelp": "Mark a stretch", "boxHelp": "Draw a box",
                            "drawingStretch": true, "drawingRegion": false },
                 "markTool": function() {}, "stretchTool": function() {}, "boxTool": function() {},
                 "wholeCutTool": function() {} })
    }
}
)";

// Searches the tool's direct children, not deeper ones. A null result means either that the tool
// is absent or that it has no such child.
QQuickItem* hoverOf(KitView& view, const QString& tool) {
  auto* item = qobject_cast<QQuickItem*>(view.object(tool));
  if (!item) return nullptr;
  for (QQuickItem* child : item->childItems())
    if (child->objectName() == QStringLiteral("toolHover")) return child;
  return nullptr;
}

TEST(NoteToolsHover, AToolShowsTheGhostFillUnderThePointer) {
  registerApplicationViews();
  KitView view(toolsScene, QSize(300, 100), QStringLiteral("shell"));
  ASSERT_TRUE(view.root());
  for (const char* tool : {"markStretch", "drawBox"}) {
    SCOPED_TRACE(tool);
    QQuickItem* fill = hoverOf(view, QString::fromLatin1(tool));
    ASSERT_TRUE(fill);
    // Read before the pointer moves onto this tool, so on the second round it also shows that
    // hovering the first tool left this one alone.
    EXPECT_EQ(fill->opacity(), 0);
    view.move(view.centre(QString::fromLatin1(tool)));
    // Polled, as the fill may take time to come up. A failure prints the opacity it had reached.
    EXPECT_TRUE(view.runUntil([&] { return fill->opacity() == 1; })) << fill->opacity();
    // Still inside the 300 by 100 window but near its far corner, away from the tools that start
    // at 20, 20. The next round then begins with the pointer off them.
    view.move(QPointF(280, 90));
    EXPECT_TRUE(view.runUntil([&] { return fill->opacity() == 0; })) << fill->opacity();
  }
}

}  // namespace
}  // namespace korvessan::testing
