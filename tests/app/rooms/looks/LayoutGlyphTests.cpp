// Where a layout glyph of 64 by 36 puts its screen and camera boxes, for
// each kind of layout, through the edit engine's own geometry.
#include "app/rooms/styles/LayoutGlyph.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using LayoutGlyph::Box;

namespace {

// Compares the boxes worked out for a 64 by 36 glyph with known numbers, first straight from a
// FrameLayout and then through LayoutGlyphBoxes, the object QML reads. An absent box is a result
// of its own: a layout without a screen or a camera must give none, not an empty box. The ASSERT
// in expectBox leaves only that helper, so after a mismatch the table still goes on to its next
// box and case.
void expectBox(const std::optional<Box>& got, const std::optional<Box>& want) {
  ASSERT_EQ(got.has_value(), want.has_value());
  if (!want) return;
  EXPECT_NEAR(got->x, want->x, 1e-3);
  EXPECT_NEAR(got->y, want->y, 1e-3);
  EXPECT_NEAR(got->w, want->w, 1e-3);
  EXPECT_NEAR(got->h, want->h, 1e-3);
  EXPECT_NEAR(got->radius, want->radius, 1e-3);
}

// The defaults are positional, so a case that changes only the screen still has to spell out
// corner, size and shape.
FrameLayout layout(FrameLayout::Kind kind, FrameLayout::Corner corner = FrameLayout::Corner::bottomRight,
                   FrameLayout::Size size = FrameLayout::Size::medium,
                   FrameLayout::Shape shape = FrameLayout::Shape::circle,
                   FrameLayout::Screen screen = FrameLayout::Screen::full) {
  FrameLayout l;
  l.kind = kind;
  l.corner = corner;
  l.size = size;
  l.shape = shape;
  l.screen = screen;
  return l;
}

TEST(LayoutGlyphBoxesTable, EachKindOnSixtyFourByThirtySix) {
  using K = FrameLayout::Kind;
  const Box whole{0, 0, 64, 36, 0};
  // Inset by 6% on each side: 64 × 0.06 = 3.84 and 36 × 0.06 = 2.16, which leaves 88% of both
  // lengths.
  const Box framed{3.84, 2.16, 56.32, 31.68, 1.5};
  struct Case {
    const char* name;
    std::optional<FrameLayout> layout;
    std::optional<Box> screen, camera;
  };
  // The small camera boxes keep 1.44 from the edges: the circle's x is 64 − 10.08 − 1.44 = 52.48.
  // Side by side, the same gap parts the two boxes, 1.44 + 38.8 + 1.44 = 41.68, and the screen is
  // centred in height at (36 − 21.825) / 2 = 7.0875.
  const Case cases[] = {
      {"no layout", std::nullopt, std::nullopt, std::nullopt},
      {"screen and you, a circle bottom right", layout(K::screenAndYou), whole, Box{52.48, 24.48, 10.08, 10.08, 5.04}},
      {"screen and you, small and wide top left, screen framed",
       layout(K::screenAndYou, FrameLayout::Corner::topLeft, FrameLayout::Size::small, FrameLayout::Shape::wide,
              FrameLayout::Screen::framed),
       framed, Box{1.44, 1.44, 14.08, 7.92, 0.9504}},
      {"side by side", layout(K::sideBySide), Box{1.44, 7.0875, 38.8, 21.825, 1.5},
       Box{41.68, 1.44, 20.88, 33.12, 1.5}},
      {"you", layout(K::you), std::nullopt, whole},
      {"screen, full", layout(K::screen), whole, std::nullopt},
      {"screen, framed",
       layout(K::screen, FrameLayout::Corner::bottomRight, FrameLayout::Size::medium, FrameLayout::Shape::circle,
              FrameLayout::Screen::framed),
       framed, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LayoutGlyph::Boxes boxes = LayoutGlyph::boxes(c.layout, 64, 36);
    expectBox(boxes.screen, c.screen);
    expectBox(boxes.camera, c.camera);
  }
}

TEST(LayoutGlyphBoxesTable, TheQmlSideReadsALayoutsJsonObject) {
  LayoutGlyphBoxes boxes;
  EXPECT_FALSE(boxes.hasLayout());
  EXPECT_FALSE(boxes.screenBox().isValid());
  boxes.setLayout(QVariantMap{{"kind", "sideBySide"}});
  ASSERT_TRUE(boxes.hasLayout());
  // No size was set, yet the number is the table's own, so the object must start out at 64 by 36.
  EXPECT_NEAR(boxes.cameraBox().toMap().value("x").toDouble(), 41.68, 1e-3);
  EXPECT_NEAR(boxes.screenBox().toMap().value("radius").toDouble(), 1.5, 1e-9);
  // Set over a good layout on purpose: the earlier one must not survive a kind that can't be read.
  boxes.setLayout(QVariantMap{{"kind", "no such kind"}});
  EXPECT_FALSE(boxes.hasLayout()) << "a layout that doesn't read draws as none";
}

}  // namespace
