// The kit's small controls as they are drawn: the progress bar's sweep at
// the track's rounded ends.
#include "app/kit/KitClock.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace korvessan::testing {
namespace {

int redness(QRgb p) {
  return std::abs(qRed(p) - 255) + qGreen(p) + qBlue(p);
}
int distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The sweep keeps to the track's capsule: with the segment over either end,
// the corners past the curve look as they do with the segment away (the
// ground, and the track's own edge), while the end's middle is lit. Drawn
// eight times over, so the curve spans pixels.
TEST(KitProgress, TheSweepKeepsToTheTracksRoundedEnds) {
  KitClock::pin(0);
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "#ff0000"
    Item {
        x: 8; y: 8
        scale: 8
        transformOrigin: Item.TopLeft
        GateProgress { objectName: "bar"; width: 40 }
    }
}
)",
               QSize(340, 50));
  ASSERT_TRUE(view.root());
  // The time at which the segment's leading edge stands at `start`, a
  // fraction of the track's width.
  const auto at = [&](double start) {
    view.object("bar")->setProperty("now", (start + 0.3) / 1.3 * 2.4);
    view.run();
    const QImage picture = view.window().grabWindow().copy();
    keepGrab(view.window(), QString("progress-sweep-%1").arg(start));
    return picture;
  };
  const QImage away = at(0.35);
  struct End {
    const char* name;
    double start;
    int cornerX, middleX;
  };
  // The track spans 8..328 by 8..40 in the window.
  for (const End& end : {End{"the leading end", -0.15, 9, 11}, End{"the trailing end", 0.85, 326, 324}}) {
    SCOPED_TRACE(end.name);
    const QImage lit = at(end.start);
    for (int y : {9, 38}) {
      SCOPED_TRACE(::testing::Message() << "corner row " << y);
      EXPECT_LT(distance(lit.pixel(end.cornerX, y), away.pixel(end.cornerX, y)), 30)
          << "the segment's square corner shows past the track's curve";
    }
    EXPECT_GT(redness(lit.pixel(end.middleX, 24)), 40) << "the segment does not light the track's end";
    EXPECT_NE(lit.pixel(end.middleX, 24), away.pixel(end.middleX, 24)) << "the end looks as it does with no segment";
  }
  KitClock::pin(std::nullopt);
}

}  // namespace
}  // namespace korvessan::testing
