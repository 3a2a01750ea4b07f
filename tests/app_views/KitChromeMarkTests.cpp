// The chrome mark's light moves only where a frame costs the machine little.
#include "app/kit/BrandAssets.hpp"
#include "app/kit/KitClock.hpp"
#include "app/models/AppPreferences.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QThreadPool>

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

// A mark asks for a frame of the moving light as it is made, before it is
// given its still: that frame, landing later, is dropped, and the mark shows
// the same still as one given its light long after it was made.
TEST(KitChromeMark, AStillLightStaysWhenTheFrameAskedBeforeItLands) {
  const char* qml = R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    property real light: %1
    color: "black"
    ChromeMark { size: 96; width: 96; height: 96; light: parent.light }
}
)";
  auto settled = [](KitView& view) {
    QThreadPool::globalInstance()->waitForDone();
    view.run();
    return view.window().grabWindow();
  };
  KitView atOnce(QString::fromLatin1(qml).arg(4.2), QSize(96, 96));
  const QImage made = settled(atOnce);
  KitView later(QString::fromLatin1(qml).arg("NaN"), QSize(96, 96));
  (void)settled(later);
  later.set("light", 4.2);
  const QImage lit = settled(later);
  ASSERT_EQ(made.size(), lit.size());
  int differ = 0;
  for (int y = 0; y < made.height(); ++y)
    for (int x = 0; x < made.width(); ++x) differ += made.pixel(x, y) != lit.pixel(x, y);
  EXPECT_EQ(differ, 0);
}

// Under a pinned clock the light stands lit, as anywhere: reduce motion
// turned on while it shows puts the plain mark in its place at once, and
// turned off again lights it again.
TEST(KitChromeMark, TheLightFollowsReduceMotionTurnedOnAndOffWhileItShows) {
  AppPreferences::set("reduceMotion", std::string("off"));
  KitClock::pin(3);
  KitView view(R"(
import QtQuick
import Korvessan.Kit
ChromeMark { objectName: "mark"; size: 64 }
)");
  ASSERT_TRUE(view.root());
  const int plain = BrandAssets::mark().width();
  ASSERT_GT(plain, 0);
  ASSERT_NE(plain, 64);
  EXPECT_EQ(view.get(QStringLiteral("mark"), "renderedPixels").toInt(), 64) << "the light";
  AppPreferences::set("reduceMotion", std::string("on"));
  EXPECT_EQ(view.get(QStringLiteral("mark"), "renderedPixels").toInt(), plain) << "the light went on moving";
  AppPreferences::set("reduceMotion", std::string("off"));
  EXPECT_EQ(view.get(QStringLiteral("mark"), "renderedPixels").toInt(), 64) << "the light stayed out";
  AppPreferences::remove("reduceMotion");
  KitClock::pin(std::nullopt);
}

}  // namespace
}  // namespace korvessan::testing
