// The ring spinner turns while shown and holds still where motion is held;
// its circles are stroked on the square's own circle, half the line outside.
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

TEST(KitRingSpinner, TurnsAndHoldsStillWhereMotionIsHeld) {
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Item {
    property bool hold: false
    property int ticks: 0
    Timer { interval: 10; repeat: true; running: true; onTriggered: parent.ticks++ }
    Item {
        MotionHeld.held: parent.hold
        RingSpinner { objectName: "spinner"; size: 14 }
    }
}
)");
  auto* spinner = view.object(QStringLiteral("spinner"));
  ASSERT_TRUE(spinner);
  EXPECT_EQ(spinner->property("width").toDouble(), 14);
  EXPECT_TRUE(spinner->property("turning").toBool());
  const double start = spinner->property("angle").toDouble();
  EXPECT_TRUE(view.runUntil([&] { return spinner->property("angle").toDouble() != start; }));

  view.set("hold", true);
  EXPECT_FALSE(spinner->property("turning").toBool());
  const double held = spinner->property("angle").toDouble();
  const int from = view.get("ticks").toInt();
  ASSERT_TRUE(view.runUntil([&] { return view.get("ticks").toInt() >= from + 10; }));
  EXPECT_EQ(spinner->property("angle").toDouble(), held) << "held still";

  view.set("hold", false);
  EXPECT_TRUE(spinner->property("turning").toBool());
  EXPECT_TRUE(view.runUntil([&] { return spinner->property("angle").toDouble() != held; }));
}

// The ring's line, 1.5 wide, is centred on the circle the square holds: at
// the ring's widest (its middle row) it stands 0.75 outside the square on
// either side. Drawn 4 times over, on black, so a pixel is a quarter point.
TEST(KitRingSpinner, TheRingsLineIsCentredOnTheSquaresCircle) {
  for (int size : {12, 20}) {
    SCOPED_TRACE(size);
    KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "black"
    Item {
        x: 20; y: 20
        scale: 4
        transformOrigin: Item.TopLeft
        RingSpinner { size: %1 }
    }
}
)")
                     .arg(size),
                 QSize(140, 140));
    ASSERT_TRUE(view.root());
    const QImage picture = view.window().grabWindow().convertToFormat(QImage::Format_RGB32);
    const int middle = 20 + 2 * size;
    int left = -1;
    int right = -1;
    for (int x = 0; x < picture.width(); ++x) {
      if (qGray(picture.pixel(x, middle)) < 12) continue;
      if (left < 0) left = x;
      right = x;
    }
    ASSERT_GE(left, 0) << "no ring drawn";
    EXPECT_NEAR(left, 20 - 3, 1) << "the line's outer half left of the square";
    EXPECT_NEAR(right + 1, 20 + 4 * size + 3, 1) << "and right of it";
  }
}

}  // namespace
}  // namespace korvessan::testing
