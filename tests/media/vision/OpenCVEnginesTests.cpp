// The standard engines on pictures drawn by the test: a textured scene moved
// by a known amount, a framed screen, a bright subject on a plain ground.

#include "media/vision/Rectangles.hpp"
#include "media/vision/Registration.hpp"
#include "media/vision/Subjects.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace korvessan::vision {
namespace {

Picture draw(int w, int h, const std::function<unsigned char(int, int)>& grey) {
  Picture p{w, h, std::vector<unsigned char>(size_t(w) * h * 4)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char v = grey(x, y);
      unsigned char* px = &p.rgba[(size_t(y) * w + x) * 4];
      px[0] = px[1] = px[2] = v;
      px[3] = 255;
    }
  return p;
}

// Smooth blobs of texture, so corners and flow have something to hold.
std::function<unsigned char(int, int)> texture(unsigned seed) {
  auto field = std::make_shared<std::vector<double>>(64 * 64);
  std::mt19937 rng(seed);
  for (double& v : *field) v = std::uniform_real_distribution<double>(0, 1)(rng);
  return [field](int x, int y) {
    double fx = x / 12.0, fy = y / 12.0;
    int ix = int(std::floor(fx)) & 63, iy = int(std::floor(fy)) & 63;
    double u = fx - std::floor(fx), v = fy - std::floor(fy);
    auto at = [&](int i, int j) { return (*field)[size_t((j & 63) * 64 + (i & 63))]; };
    double a = at(ix, iy) * (1 - u) + at(ix + 1, iy) * u, b = at(ix, iy + 1) * (1 - u) + at(ix + 1, iy + 1) * u;
    return static_cast<unsigned char>(40 + 180 * (a * (1 - v) + b * v));
  };
}

TEST(OpenCVEngines, RegistrationGivesTheContentsMoveRightAndUp) {
  auto scene = texture(7);
  Picture a = draw(320, 180, [&](int x, int y) { return scene(x + 40, y + 40); });
  // The content moves 6 px right and 4 px up on screen.
  Picture b = draw(320, 180, [&](int x, int y) { return scene(x + 40 - 6, y + 40 + 4); });
  std::optional<Motion> m = threadRegistration().motion(a, b);
  ASSERT_TRUE(m);
  EXPECT_NEAR(m->tx, 6, 0.5);
  EXPECT_NEAR(m->ty, 4, 0.5);
  EXPECT_NEAR(m->angle, 0, 0.01);
  // Turned clockwise on screen by 2°, about the centre.
  const double r = 2 * M_PI / 180;
  Picture turned = draw(320, 180, [&](int x, int y) {
    double dx = x - 160, dy = y - 90;
    double sx = std::cos(r) * dx + std::sin(r) * dy + 160, sy = -std::sin(r) * dx + std::cos(r) * dy + 90;
    return scene(int(std::lround(sx)) + 40, int(std::lround(sy)) + 40);
  });
  std::optional<Motion> t = threadRegistration().motion(a, turned);
  ASSERT_TRUE(t);
  EXPECT_NEAR(t->angle, r, 0.01);
  EXPECT_NEAR(t->tx, 0, 1);
  EXPECT_NEAR(t->ty, 0, 1);
}

// Cells of flat grey, like the windows and words of a screen.
std::function<unsigned char(int, int)> cells(unsigned seed) {
  auto field = std::make_shared<std::vector<unsigned char>>(64 * 64);
  std::mt19937 rng(seed);
  for (auto& v : *field) v = static_cast<unsigned char>(std::uniform_int_distribution<int>(0, 220)(rng));
  return [field](int x, int y) { return (*field)[size_t(((y / 10) & 63) * 64 + ((x / 10) & 63))]; };
}

TEST(OpenCVEngines, AFramedScreenIsFoundAndFollowed) {
  auto scene = texture(3), screen = cells(11);
  auto shot = [&](int shift) {
    return draw(640, 360, [&, shift](int x, int y) -> unsigned char {
      int sx = x - shift;
      bool inside = sx >= 200 && sx < 440 && y >= 100 && y < 260;
      bool border = sx >= 192 && sx < 448 && y >= 92 && y < 268 && !inside;
      if (border) return 10;
      if (inside) return static_cast<unsigned char>(160 + screen(sx, y) / 4);
      return static_cast<unsigned char>(scene(sx, y) / 3);
    });
  };
  Picture first = shot(0);
  std::vector<Rectangle> found = threadRectangleDetector().detect(first, RectangleRequest{});
  ASSERT_FALSE(found.empty());
  const Rectangle& r = found.front();
  EXPECT_GE(r.confidence, 0.4);
  EXPECT_NEAR(r.topLeft.x, 200.0 / 640, 0.03);
  EXPECT_NEAR(r.topLeft.y, 1 - 100.0 / 360, 0.04);
  EXPECT_NEAR(r.bottomRight.x, 440.0 / 640, 0.03);
  EXPECT_NEAR(r.bottomRight.y, 1 - 260.0 / 360, 0.04);
  // Too narrow for the request's aspect limit: not found.
  RectangleRequest square;
  square.minimumAspectRatio = 0.9;
  EXPECT_TRUE(threadRectangleDetector().detect(first, square).empty());

  std::unique_ptr<RectangleTracker> tracker = newRectangleTracker();
  tracker->start(first, r);
  Rectangle moved = tracker->next(shot(12));
  EXPECT_GT(moved.confidence, 0.3);
  EXPECT_NEAR(moved.topLeft.x - r.topLeft.x, 12.0 / 640, 0.005);
  EXPECT_NEAR(moved.topLeft.y, r.topLeft.y, 0.005);
  // A picture with nothing of the screen in it loses it.
  Picture blank = draw(640, 360, [](int, int) { return 128; });
  EXPECT_LE(tracker->next(blank).confidence, 0.3);
}

TEST(OpenCVEngines, ABrightSubjectOnAPlainGroundIsTheSalientObject) {
  Picture p = draw(320, 180, [](int x, int y) -> unsigned char {
    double d = std::hypot(x - 240, y - 60);
    return d < 25 ? 250 : 30;
  });
  std::vector<Box> boxes = threadSubjectFinder().salientObjects(p);
  ASSERT_FALSE(boxes.empty());
  const Box* largest = &boxes.front();
  for (const Box& b : boxes)
    if (b.area() > largest->area()) largest = &b;
  EXPECT_NEAR(largest->midX(), 0.75, 0.05);
  EXPECT_NEAR(largest->midY(), 1 - 60.0 / 180, 0.06);
}

}  // namespace
}  // namespace korvessan::vision
