// The standard engines on pictures drawn by the test: a textured scene moved
// by a known amount, a framed screen, a bright subject on a plain ground.

#include "media/vision/Rectangles.hpp"
#include "media/vision/Registration.hpp"
#include "media/vision/Subjects.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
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

// A point inside a convex quadrilateral given clockwise on screen.
bool insideQuad(const std::array<std::pair<double, double>, 4>& q, double x, double y) {
  for (int i = 0; i < 4; ++i) {
    const auto [ax, ay] = q[size_t(i)];
    const auto [bx, by] = q[size_t((i + 1) % 4)];
    if ((bx - ax) * (y - ay) - (by - ay) * (x - ax) < 0) return false;
  }
  return true;
}

// Shots drawn as a camera would see them: each with the outline the
// detector must give first (in pixels, y down, clockwise from the top left),
// or none.
struct Shot {
  const char* what;
  Picture picture;
  std::optional<std::array<std::pair<double, double>, 4>> outline;
};

std::vector<Shot> rectangleShots() {
  std::vector<Shot> shots;
  auto wall = texture(5), screen = cells(17);
  // A bright picture on a dark wall, with bars and cells of its own inside.
  shots.push_back({"a screen on a dark wall",
                   draw(1280, 720,
                        [&](int x, int y) -> unsigned char {
                          if (x >= 400 && x < 880 && y >= 225 && y < 495) {
                            if ((y >= 260 && y < 268) || (y >= 450 && y < 456)) return 30;  // two thin bars
                            if (x >= 440 && x < 840 && y >= 300 && y < 420)
                              return static_cast<unsigned char>(150 + screen(x, y) / 3);
                            return 235;
                          }
                          return static_cast<unsigned char>(10 + wall(x, y) / 8);
                        }),
                   std::array<std::pair<double, double>, 4>{{{400, 225}, {880, 225}, {880, 495}, {400, 495}}}});
  // A window of four panes in a frame on a plain wall, taller than wide.
  shots.push_back({"a window",
                   draw(1280, 720,
                        [&](int x, int y) -> unsigned char {
                          if (x >= 500 && x < 800 && y >= 140 && y < 540) {
                            const bool frame = x < 512 || x >= 788 || y < 152 || y >= 528;
                            const bool bar = (x >= 645 && x < 655) || (y >= 335 && y < 345);
                            if (frame || bar) return 245;
                            return static_cast<unsigned char>(170 + (y - 140) / 10);  // sky, lighter downwards
                          }
                          return static_cast<unsigned char>(95 + wall(x, y) / 10);
                        }),
                   std::array<std::pair<double, double>, 4>{{{500, 140}, {800, 140}, {800, 540}, {500, 540}}}});
  // A sign seen from one side: its far edge shorter, its top tilted.
  const std::array<std::pair<double, double>, 4> sign{{{620, 180}, {1010, 230}, {1000, 470}, {630, 430}}};
  shots.push_back({"a sign at an angle",
                   draw(1280, 720,
                        [&](int x, int y) -> unsigned char {
                          if (insideQuad(sign, x + 0.5, y + 0.5))
                            return ((x / 14 + y / 22) % 5 == 0 && y > 260 && y < 400) ? 40 : 215;  // its words
                          return static_cast<unsigned char>(60 + wall(x, y) / 4);
                        }),
                   sign});
  // Nothing with four straight sides: soft blobs, a round lamp and a gradient.
  shots.push_back({"a picture with none",
                   draw(1280, 720,
                        [&](int x, int y) -> unsigned char {
                          const double lamp = std::hypot(x - 900.0, y - 300.0);
                          if (lamp < 120) return 240;
                          return static_cast<unsigned char>(20 + x / 16 + wall(x, y) / 2);
                        }),
                   std::nullopt});
  return shots;
}

TEST(OpenCVEngines, AScreensWindowsOrSignsOutlineIsFoundLargestFirst) {
  for (const Shot& shot : rectangleShots()) {
    SCOPED_TRACE(shot.what);
    std::vector<Rectangle> found = threadRectangleDetector().detect(shot.picture, RectangleRequest{});
    if (!shot.outline) {
      EXPECT_TRUE(found.empty()) << found.size() << " found";
      continue;
    }
    ASSERT_FALSE(found.empty());
    EXPECT_LE(found.size(), 8u);
    const double W = shot.picture.width, H = shot.picture.height;
    const Rectangle& r = found.front();
    EXPECT_GE(r.confidence, 0.4);
    const Point corners[] = {r.topLeft, r.topRight, r.bottomRight, r.bottomLeft};
    for (size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(corners[i].x, (*shot.outline)[i].first / W, 0.006);
      EXPECT_NEAR(corners[i].y, 1 - (*shot.outline)[i].second / H, 0.01);
    }
    auto area = [](const Rectangle& q) {
      const Point p[] = {q.topLeft, q.topRight, q.bottomRight, q.bottomLeft};
      double sum = 0;
      for (int i = 0; i < 4; ++i) sum += p[i].x * p[(i + 1) % 4].y - p[(i + 1) % 4].x * p[i].y;
      return std::fabs(sum) / 2;
    };
    for (size_t i = 1; i < found.size(); ++i) EXPECT_GE(area(found[i - 1]), area(found[i]));
  }
}

// The request's limits hold: a bar thinner than a fifth of its length, a box
// under the least size and corners further off square than allowed are not
// rectangles; a few more than eight are cut to the eight largest.
TEST(OpenCVEngines, TheRequestsLimitsKeepOutWhatIsNoScreen) {
  auto on = [](std::function<bool(int, int)> bright) {
    return draw(640, 360, [bright](int x, int y) -> unsigned char { return bright(x, y) ? 230 : 20; });
  };
  struct Case {
    const char* what;
    Picture picture;
    size_t found;
  };
  const std::array<std::pair<double, double>, 4> skewed{{{200, 100}, {440, 100}, {330, 260}, {90, 260}}};
  const Case cases[] = {
      {"a bar of a seventh", on([](int x, int y) { return x >= 100 && x < 520 && y >= 150 && y < 210; }), 0},
      {"a bar of a quarter", on([](int x, int y) { return x >= 100 && x < 340 && y >= 150 && y < 210; }), 1},
      {"a box under the least size", on([](int x, int y) { return x >= 100 && x < 124 && y >= 150 && y < 174; }), 0},
      {"a box just over it", on([](int x, int y) { return x >= 100 && x < 134 && y >= 150 && y < 184; }), 1},
      {"a slanted box", on([&](int x, int y) { return insideQuad(skewed, x + 0.5, y + 0.5); }), 0},
      {"twelve boxes", on([](int x, int y) {
         return (x % 150) >= 20 && (x % 150) < 110 && (y % 120) >= 20 && (y % 120) < 90 && x < 600;
       }),
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(threadRectangleDetector().detect(c.picture, RectangleRequest{}).size(), c.found);
  }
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
