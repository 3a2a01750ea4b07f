// The ring spinner turns while shown and holds still where motion is held.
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

}  // namespace
}  // namespace korvessan::testing
