// The chrome mark's light, cache and drawing, on the CPU without a display.
#include "app/kit/BrandAssets.hpp"
#include "app/kit/ChromeLight.hpp"
#include "app/kit/ChromeMark.hpp"

#include <gtest/gtest.h>

#include <numbers>

using namespace korvessan;

namespace {

TEST(ChromeLight, TheLightRestsAtTheUpperLeftOutsideItsTurn) {
  const double rest = 5 * std::numbers::pi / 4;
  for (double t : {0.0, 5.6, 6.0, 14.0, 8.0, 16.0, 7.99}) {
    SCOPED_TRACE(t);
    EXPECT_NEAR(ChromeLight::angleAt(t), rest, 1e-12);
  }
  // Half way through the turn the light is past the rest by most of a turn's
  // first half, and the curve is monotone.
  EXPECT_GT(ChromeLight::angleAt(2.8), rest);
  EXPECT_LT(ChromeLight::angleAt(2.8), rest + 2 * std::numbers::pi);
  double last = -1;
  for (int i = 0; i <= 100; ++i) {
    double y = ChromeLight::curve(i / 100.0);
    EXPECT_GE(y, last);
    last = y;
  }
  EXPECT_EQ(ChromeLight::curve(0), 0);
  EXPECT_EQ(ChromeLight::curve(1), 1);
}

TEST(ChromeLight, SizesAreClampedAndTheThirteenthImageEvictsTheOldest) {
  ASSERT_FALSE(BrandAssets::mark().isNull());
  ChromeLightRenderer renderer(BrandAssets::mark());
  // An 8-point still is asked at twice its size and comes out at the least.
  EXPECT_EQ(ChromeMark::pixelsFor(8, 2), 16);
  EXPECT_EQ(renderer.image(0, ChromeMark::pixelsFor(8, 2)).width(), 32);
  EXPECT_EQ(renderer.image(0, 5000).width(), 1024);
  const std::size_t before = renderer.renders();
  for (int i = 0; i < 13; ++i) renderer.image(1 + i * 0.1, 40);
  EXPECT_EQ(renderer.renders(), before + 13);
  renderer.image(1 + 12 * 0.1, 40);  // the newest: kept
  EXPECT_EQ(renderer.renders(), before + 13);
  renderer.image(1, 40);  // the oldest of the thirteen: gone
  EXPECT_EQ(renderer.renders(), before + 14);
}

TEST(ChromeLight, OutsideTheArtNothingIsDrawnAndColourNeverExceedsAlpha) {
  ChromeLightRenderer renderer(BrandAssets::mark());
  QImage frame = renderer.render(ChromeLight::angleAt(1.9), 128);
  ASSERT_EQ(frame.width(), 128);
  // The corners and the diagonal gap between the two halves have no art.
  for (QPoint p : {QPoint(0, 0), QPoint(127, 0), QPoint(0, 127), QPoint(127, 127), QPoint(64, 64)})
    EXPECT_EQ(frame.pixel(p), 0u) << p.x() << "," << p.y();
  int opaque = 0;
  for (int y = 0; y < 128; ++y) {
    const uchar* row = frame.constScanLine(y);
    for (int x = 0; x < 128; ++x) {
      const uchar* px = row + x * 4;
      ASSERT_LE(std::max({px[0], px[1], px[2]}), px[3]) << x << "," << y;
      opaque += px[3] == 255;
    }
  }
  EXPECT_GT(opaque, 128 * 128 / 4);
  // One thread or many, the same picture.
  EXPECT_EQ(renderer.render(ChromeLight::angleAt(1.9), 128, 1), frame);
}

}  // namespace
