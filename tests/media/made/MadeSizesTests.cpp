/*
 * Checks the arithmetic and the pixel work behind made pictures: even sizes, fitting into a box,
 * bitrates, size texts, orientation numbers and the renderer. The number tests run tables of input
 * and wanted answer, with a trace that names the failing row. The picture tests take 16-bit RGBA
 * buffers from pools, fill or draw them, and read single components back. Refusals are checked by
 * the code and message of the KorvessanError thrown.
 */
#include "media/made/MadePictures.hpp"
#include "media/made/MadeProcessing.hpp"
#include "media/made/MadeSource.hpp"

#include <gtest/gtest.h>

namespace korvessan::MadeProcessing {
namespace {

TEST(MadeSizes, EvenAndFitFollowTheTable) {
  struct Case {
    double x;
    int64_t bound;
    int64_t want;
  };
  // The answer is the nearest even number, at least 2 and no more than the bound: 1077 / 2 = 538.5
  // rounds up to 539, giving 1078. Under an odd bound the largest answer is the even number below
  // it, so 1500 within 1079 gives 1078.
  for (const Case& c : {Case{1079.5, 1080, 1080}, Case{1081, 1080, 1080}, Case{1077, 1080, 1078}, Case{0.4, 1080, 2},
                        Case{720, 1079, 720}, Case{1500, 1079, 1078}}) {
    SCOPED_TRACE(::testing::Message() << c.x << " within " << c.bound);
    EXPECT_EQ(even(c.x, c.bound), c.want);
  }
  EXPECT_THROW(even(std::nan(""), 1080), KorvessanError);
  struct Fit {
    Size picture, box, want;
  };
  // The picture is scaled by the smaller of the two ratios, then each side is made even. For 1080
  // × 1920 the ratio is 1080 / 1920 = 0.5625, so the width 607.5 becomes 608.
  for (const Fit& f : {Fit{{1280, 720}, {1920, 1080}, {1920, 1080}}, Fit{{1080, 1920}, {1920, 1080}, {608, 1080}},
                       Fit{{1000, 1000}, {1920, 1080}, {1080, 1080}}, Fit{{1920, 1081}, {1920, 1080}, {1918, 1080}}}) {
    SCOPED_TRACE(::testing::Message() << f.picture.width << "x" << f.picture.height);
    EXPECT_EQ(fit(f.picture, f.box), f.want);
  }
}

TEST(MadeSizes, PoolsRefuseNoSizeAndGiveFramesOfTheirSize) {
  try {
    pool(rgba(Size{0, 0}));
    FAIL() << "a 0 by 0 pool was made";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "frame_allocation");
    EXPECT_EQ(e.message(), "Couldn't set aside memory for the frames.");
  }
  auto frames = pool(rgba(Size{33, 17}));
  // Both pictures are held at once, so the pool has to hand out two separate buffers; the check on
  // their first rows relies on that.
  Picture a = buffer(*frames), b = buffer(*frames);
  EXPECT_EQ(a.width(), 33);
  EXPECT_EQ(a.height(), 17);
  EXPECT_NE(a.row(0), b.row(0));
  a.row(16)[4 * 32 + 3] = 0xffff;  // the last pixel is inside the buffer
}

TEST(MadeSizes, BitratesAndSizeTexts) {
  EXPECT_EQ(finishingBitrate(Size{1920, 1080}, 30), 22500000);
  EXPECT_EQ(finishingBitrate(Size{1920, 1080}, 60), 30000000);
  EXPECT_EQ(finishingBitrate(Size{1280, 720}, 24), 8000000);
  // These three agree with the smaller of 0.15 bits a pixel and 85% of the size limit spread over
  // the seconds. At 10 seconds 1920 × 1080 × 30 × 0.15 = 9331200 is the smaller; at 30 seconds
  // 16000000 × 8 × 0.85 / 30 = 3626666 is.
  EXPECT_EQ(firstExportBitrate(30, Size{1920, 1080}, 10, 16000000), 9331200);
  EXPECT_EQ(firstExportBitrate(30, Size{1920, 1080}, 1, 16000000), 9331200);
  EXPECT_EQ(firstExportBitrate(30, Size{1920, 1080}, 30, 16000000), 3626666);
  EXPECT_EQ(formatFileSize(16000000), "16.0 MB");
  EXPECT_EQ(formatFileSize(1000), "1.0 kB");
  EXPECT_EQ(formatFileSize(999), "999 bytes");
  EXPECT_EQ(formatFileSize(1), "1 byte");
  EXPECT_EQ(formatFileSize(1500000000), "1.5 GB");
}

TEST(MadeSizes, OrientationsAndScalerShapes) {
  struct Case {
    double a, b, c, d;
    int want;
  };
  // Entries a little off a whole number still match, as the last row shows. A matrix that is
  // skewed or scaled matches none of the eight turns and flips and falls back to 1.
  for (const Case& c : {Case{0, 1, -1, 0, 6}, Case{0, -1, 1, 0, 8}, Case{-1, 0, 0, -1, 3}, Case{-1, 0, 0, 1, 2},
                        Case{1, 0, 0, -1, 4}, Case{0, 1, 1, 0, 5}, Case{0, -1, -1, 0, 7}, Case{1, 0, 0, 1, 1},
                        Case{1, 0.6, 0, 1, 1}, Case{2, 0, 0, 2, 1}, Case{0.0001, 0.9999, -1.0001, 0, 6}}) {
    SCOPED_TRACE(::testing::Message() << c.a << "," << c.b << "," << c.c << "," << c.d);
    EXPECT_EQ(orientationOf(c.a, c.b, c.c, c.d), c.want);
  }
  // The flag says the sides were swapped: an upright 1080 × 1920 is handled as 1920 × 1080. A zero
  // side gives no value at all.
  EXPECT_EQ(superResolution(1080, 1920), std::make_pair(Size{1920, 1080}, true));
  EXPECT_EQ(superResolution(1920, 1080), std::make_pair(Size{1920, 1080}, false));
  EXPECT_EQ(superResolution(500, 500), std::make_pair(Size{500, 500}, false));
  EXPECT_FALSE(superResolution(0, 1080));
  EXPECT_EQ(sharpeningStatus(0, 1080).state, SharpeningState::unsupported);
  EXPECT_EQ(sharpeningStatus(1280, 720).state, SharpeningState::ready);
  try {
    prepareSharpening(0, 720, {});
    FAIL();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "sharpening_unsupported");
    EXPECT_EQ(e.message(), "This computer can't sharpen footage at 0 × 720.");
  }
  std::vector<double> reports;
  prepareSharpening(1280, 720, [&](double f) { reports.push_back(f); });
  EXPECT_EQ(reports, std::vector<double>{1.0});
}

TEST(MadeSizes, RendererTurnsThenStretches) {
  // A 3 × 2 picture whose pixels count up; turned right it is 2 × 3.
  auto small = pool(rgba(Size{3, 2}));
  Picture source = buffer(*small);
  // The stored rows are 1000 2000 3000 and 4000 5000 6000, the same in all four components, so one
  // component is enough to tell which pixel landed where.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 4; ++c) source.row(y)[4 * x + c] = static_cast<uint16_t>(1000 * (y * 3 + x + 1));
  Renderer renderer;
  auto turned = pool(rgba(Size{2, 3}));
  Picture right = buffer(*turned);
  renderer.draw(source, 6, right);
  // Shown turned a quarter clockwise: the bottom-left stored pixel comes to the top left.
  EXPECT_EQ(right.row(0)[0], 4000);
  EXPECT_EQ(right.row(0)[4], 1000);
  EXPECT_EQ(right.row(2)[4], 3000);
  // Turned left, the rows read 3000 6000, 2000 5000 and 1000 4000, so the first column runs the
  // stored top row backwards.
  Picture left = buffer(*turned);
  renderer.draw(source, 8, left);
  EXPECT_EQ(left.row(0)[0], 3000);
  EXPECT_EQ(left.row(2)[0], 1000);
  // A flat picture stays flat when stretched to another shape.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 4; ++c) source.row(y)[4 * x + c] = 30000;
  auto wide = pool(rgba(Size{12, 4}));
  Picture stretched = buffer(*wide);
  renderer.draw(source, 1, stretched);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_NEAR(stretched.row(y)[4 * x], 30000, 40) << x << "," << y;
}

}  // namespace
}  // namespace korvessan::MadeProcessing
