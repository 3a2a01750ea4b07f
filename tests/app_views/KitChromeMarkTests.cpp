// The chrome mark's light moves only where a frame costs the machine little.
#include "app/kit/BrandAssets.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

// These views are drawn by Qt Quick's software renderer: each frame of the
// light would draw the whole window again on the processor.
TEST(KitChromeMark, DrawnByTheProcessorTheMarkStandsStillAndPlainWhileAStillIsLit) {
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Item {
    property int ticks: 0
    property int frames: 0
    Timer { interval: 10; repeat: true; running: true; onTriggered: parent.ticks++ }
    Row {
        ChromeMark { objectName: "moving"; size: 64; onRendered: frames++ }
        ChromeMark { objectName: "still"; size: 64; at: 1.9 }
    }
}
)");
  const int plain = BrandAssets::mark().width();
  ASSERT_GT(plain, 0);
  EXPECT_EQ(view.get(QStringLiteral("moving"), "renderedPixels").toInt(), plain) << "the plain mark";
  // A still is lit as anywhere, at twice its size.
  EXPECT_EQ(view.get(QStringLiteral("still"), "renderedPixels").toInt(), 128);
  // Over some twenty of the light's frames, none is drawn.
  const int from = view.get("frames").toInt();
  const int ticks = view.get("ticks").toInt();
  ASSERT_TRUE(view.runUntil([&] { return view.get("ticks").toInt() >= ticks + 30; }));
  EXPECT_EQ(view.get("frames").toInt(), from);
  EXPECT_EQ(view.get(QStringLiteral("moving"), "renderedPixels").toInt(), plain);
}

}  // namespace
}  // namespace korvessan::testing
