// The grain: its texture, and the holes the real korvessan-app keeps in it.
// A shadow that follows the shape casting it.
#include "app/kit/BrandAssets.hpp"
#include "app/kit/KitGrain.hpp"
#include "app/kit/KitShadow.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

TEST(KitSurfaces, TheGrainTextureComesFromTheFixedXorshift) {
  const auto& bytes = KitGrain::bytes();
  ASSERT_EQ(bytes.size(), 129'600u);
  std::uint64_t s = KitGrain::seed;
  s ^= s << 13;
  std::uint64_t t = s ^ (s >> 7);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], std::uint8_t(t));
  // Every pixel is white at its own opacity: four equal bytes.
  for (std::size_t p = 0; p < bytes.size(); p += 4) {
    ASSERT_EQ(bytes[p], bytes[p + 3]);
    ASSERT_EQ(bytes[p + 1], bytes[p + 3]);
  }
  QImage texture = KitGrain::texture();
  EXPECT_EQ(texture.size(), QSize(180, 180));
  EXPECT_EQ(qAlpha(texture.pixel(0, 0)), bytes[3]);
  EXPECT_EQ(qAlpha(texture.pixel(179, 179)), bytes[129'599]);
}

// The brand mark's shadow is its two leaves' shape: dark under a leaf, clear
// at the top of the mark's box and in the slanted gap between the leaves,
// where a circle's shadow of the same box is dark.
TEST(KitSurfaces, TheMarksShadowFollowsItsTwoLeaves) {
  ASSERT_FALSE(BrandAssets::mark().isNull());
  static constexpr double side = 200;
  auto cast = [&](bool mark) {
    KitShadow shadow;
    shadow.setBlur(2);
    shadow.setColor(Qt::black);
    shadow.setBrandMark(mark);
    if (!mark) shadow.setCornerRadius(side / 2);
    const int m = shadow.margin();
    shadow.setSize(QSizeF(side + 2 * m, side + 2 * m));
    QImage picture(int(side) + 2 * m, int(side) + 2 * m, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    shadow.paint(&painter);
    painter.end();
    // The alpha at a point of the shape's box, in fractions of its side.
    return [picture, m](double u, double v) { return qAlpha(picture.pixel(int(m + u * side), int(m + v * side))); };
  };
  const auto mark = cast(true);
  const auto circle = cast(false);
  struct Case {
    const char* where;
    double u, v;
    bool underMark, underCircle;
  };
  const Case cases[] = {
      {"the left leaf", 0.3, 0.5, true, true},        {"the right leaf", 0.75, 0.6, true, true},
      {"above the leaves", 0.5, 0.06, false, true},   {"the gap between the leaves", 0.495, 0.5, false, true},
      {"the box's corner", 0.02, 0.02, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(mark(c.u, c.v) > 128, c.underMark) << mark(c.u, c.v);
    EXPECT_EQ(circle(c.u, c.v) > 128, c.underCircle) << circle(c.u, c.v);
  }
}

// A shape whose top corners are square casts square top corners and keeps
// its rounded foot; the shape's middle is as dark under a wide blur as the
// colour asks.
TEST(KitSurfaces, AShadowWithItsOwnTopRadiusFollowsEachCorner) {
  static constexpr double w = 300, h = 200;
  auto cast = [&](double top, double bottom, double blur) {
    auto shadow = std::make_shared<KitShadow>();
    shadow->setBlur(blur);
    shadow->setColor(Qt::black);
    shadow->setCornerRadius(bottom);
    shadow->setTopRadius(top);
    const int m = shadow->margin();
    shadow->setSize(QSizeF(w + 2 * m, h + 2 * m));
    QImage picture(int(w) + 2 * m, int(h) + 2 * m, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    shadow->paint(&painter);
    painter.end();
    // The alpha at a point of the shape, in points from its top-left corner.
    return [picture, m](double x, double y) { return qAlpha(picture.pixel(int(m + x), int(m + y))); };
  };
  struct Case {
    const char* what;
    double top, bottom, blur;
    bool squareTop, squareFoot;
  };
  const Case cases[] = {
      {"a hanging sheet", 0, 40, 2, true, false},
      {"rounded all round", 40, 40, 2, false, false},
      {"rounded on top only", 40, 0, 2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto at = cast(c.top, c.bottom, c.blur);
    // Just inside each corner of the box: under a square corner, clear of a rounded one.
    EXPECT_EQ(at(3, 3) > 128, c.squareTop) << at(3, 3);
    EXPECT_EQ(at(w - 4, 3) > 128, c.squareTop) << at(w - 4, 3);
    EXPECT_EQ(at(3, h - 4) > 128, c.squareFoot) << at(3, h - 4);
    EXPECT_EQ(at(w - 4, h - 4) > 128, c.squareFoot) << at(w - 4, h - 4);
    EXPECT_GT(at(w / 2, h / 2), 250);
  }
  // The sheet's own blur: dark through the middle, fading out past the edge.
  const auto sheet = cast(0, 14, 40);
  EXPECT_GT(sheet(w / 2, h / 2), 200);
  EXPECT_LT(sheet(w / 2, -40), 40);
  EXPECT_GT(sheet(3, 3), sheet(3, h - 4)) << "the square top casts as rounded as the foot";
}

TEST(KitSurfaces, AClearSquareStaysPureBlackWhileTheBlackAroundItCarriesGrain) {
  SnapshotRun run;
  auto result = run.app({"--snapshot", "kit-surfaces", "s.png"});
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  QImage picture(QString::fromStdString((run.folder / "s.png").string()));
  ASSERT_EQ(picture.size(), QSize(700, 260));
  // The square is at (40, 40), 160 × 120; the black around it from y 0 to 40.
  int lit = 0, cleared = 0;
  for (int y = 40; y < 160; ++y)
    for (int x = 40; x < 200; ++x) cleared += (picture.pixel(x, y) & 0xffffff) != 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 700; ++x) lit += (picture.pixel(x, y) & 0xffffff) != 0;
  EXPECT_EQ(cleared, 0);
  EXPECT_GT(lit, 700 * 40 / 4);
}

}  // namespace

namespace {

TEST(KitSurfaces, ChromeMarkStillsRenderAtTwiceTheirSizeInTheImagePath) {
  SnapshotRun run;
  auto tree = run.folder / "tree.json";
  auto result = run.app({"--snapshot", "zz-kit-chrome-mark", "z.png"}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(run.folder / "z.png"), "1440x320");
  auto text = readText(tree);
  int marks = 0;
  for (std::size_t at = text.find("\"renderedPixels\""); at != std::string::npos;
       at = text.find("\"renderedPixels\"", at + 1)) {
    ++marks;
    EXPECT_EQ(text.substr(at, 21), "\"renderedPixels\": 240") << text.substr(at, 30);
  }
  EXPECT_EQ(marks, 5);
}

}  // namespace
