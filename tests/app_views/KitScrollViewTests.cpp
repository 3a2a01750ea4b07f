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

}  // namespace
}  // namespace korvessan::kit_scroll_view
