// The editor's activity page has the rounded corners of the popover it is
// shown in, on the pill's card as in the still picture of it: its ground
// stops short of the corners, on black.
#include "app/models/FilmModel.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

TEST(ActivityPopoverCorners, TheActivityPagesGroundIsRoundAtItsCorners) {
  registerApplicationViews();
  FilmModel film;
  KitView view(R"(
import QtQuick
import Korvessan.Runs
Rectangle {
    id: root
    property var film: null
    color: "black"
    EditorActivityPopover { objectName: "activity"; x: 20; y: 20; film: root.film; now: 0 }
}
)",
               QSize(360, 400), QStringLiteral("rooms/runs"));
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  view.run();
  auto* page = qobject_cast<QQuickItem*>(view.object(QStringLiteral("activity")));
  ASSERT_TRUE(page);
  ASSERT_GT(page->height(), 30);
  const QImage shot = view.window().grabWindow();
  const double scale = shot.width() / double(view.window().width());
  const auto at = [&](double x, double y) { return shot.pixel(int((20 + x) * scale), int((20 + y) * scale)); };
  const QRgb black = qRgb(0, 0, 0);
  const double w = page->width(), h = page->height();
  // The ground itself, a little in from each corner along the edges.
  EXPECT_NE(at(w / 2, 1), black);
  // Each corner's outermost pixel is left to what lies under the page.
  EXPECT_EQ(at(0.5, 0.5), black) << "top leading corner";
  EXPECT_EQ(at(w - 0.5, 0.5), black) << "top trailing corner";
  EXPECT_EQ(at(0.5, h - 0.5), black) << "bottom leading corner";
  EXPECT_EQ(at(w - 0.5, h - 0.5), black) << "bottom trailing corner";
}

}  // namespace
}  // namespace korvessan::testing

namespace korvessan::testing {
namespace {

// The prism border of the row in progress lies on the row's own corners,
// radius 7, where a capsule's would leave the top edge bare near the ends.
TEST(ActivityPopoverCorners, TheRowInProgressBorderIsARoundedRectangleOfRadiusSeven) {
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "black"
    Item {
        MotionHeld.held: true
        x: 20; y: 20; width: 300; height: 30
        ShimmerBorder { objectName: "ring"; anchors.fill: parent; radius: 7 }
    }
}
)",
               QSize(360, 80));
  ASSERT_TRUE(view.root());
  view.run();
  const QImage shot = view.window().grabWindow();
  const double scale = shot.width() / double(view.window().width());
  const auto lit = [&](double x, double y) {
    const QRgb p = shot.pixel(int((20 + x) * scale), int((20 + y) * scale));
    return qRed(p) + qGreen(p) + qBlue(p) > 60;
  };
  // Along the top edge 10 points in: past a radius of 7, inside a capsule's 15.
  EXPECT_TRUE(lit(10, 0.5)) << "the border's top edge starts past a capsule's curve";
  EXPECT_TRUE(lit(0.5, 15)) << "the border's leading edge is straight";
  // The very corner is outside the curve.
  EXPECT_FALSE(lit(0.3, 0.3));
}

}  // namespace
}  // namespace korvessan::testing
