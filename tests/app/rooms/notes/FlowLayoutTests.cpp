/*
 * Checks a flow layout that packs child sizes into lines, by comparing hand-worked tables with
 * what arrangeFlow, flowSize and placeFlow return. The three take the same width, sizes and
 * spacing, so the line breaks found by the first explain the total size and the positions given by
 * the other two.
 */
#include "app/pieces/FlowLayout.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace korvessan {
namespace {

// An unbounded width: no line can fill up, so the size is the children's own sum, as in 40 + 5 +
// 300 + 5 + 50 = 400.
constexpr double open = std::numeric_limits<double>::infinity();

struct FlowCase {
  const char* name;
  double width;
  std::vector<QSizeF> sizes;
  std::vector<std::vector<std::size_t>> lines;
  QSizeF size;  // with spacing 5 and line spacing 4
};

// Spacing counts only between neighbours: 40 + 5 + 40 = 85 fits in 85 but not in 84. Heights add
// the line spacing between lines, so 20 + 4 + 30 + 4 + 20 = 78, while a width above the limit is
// reported as the limit.
TEST(FlowLayoutTest, WrapsChildrenIntoLinesAndMeasuresThem) {
  const std::vector<FlowCase> cases = {
      {"no children", 100, {}, {}, {0, 0}},
      {"no children, open width", open, {}, {}, {0, 0}},
      {"all on one line when the width is open", open, {{40, 20}, {300, 20}, {50, 18}}, {{0, 1, 2}}, {400, 20}},
      {"a line holds what fits exactly", 85, {{40, 20}, {40, 20}, {10, 20}}, {{0, 1}, {2}}, {85, 44}},
      {"one point short starts a new line", 84, {{40, 20}, {40, 20}}, {{0}, {1}}, {40, 44}},
      {"a wide child sits alone and the width is capped",
       100,
       {{30, 20}, {250, 30}, {30, 20}},
       {{0}, {1}, {2}},
       {100, 78}},
      {"zero width gives every child its own line", 0, {{10, 10}, {10, 12}, {10, 14}}, {{0}, {1}, {2}}, {0, 44}},
      {"the line's height is its tallest child", 200, {{50, 10}, {50, 30}, {150, 16}}, {{0, 1}, {2}}, {150, 50}},
      {"a wide first child does not push an empty line", 50, {{80, 20}, {10, 20}}, {{0}, {1}}, {50, 44}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = arrangeFlow(c.width, c.sizes, 5);
    // Stops here on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].children, c.lines[i]);
    EXPECT_EQ(flowSize(c.width, c.sizes, 5, 4), c.size);
  }
}

TEST(FlowLayoutTest, PlacesLinesLeftAlignedWithChildrenCentredInTheirLine) {
  // Two lines at width 120: [60×10, 40×30] and [100×20].
  const std::vector<QSizeF> sizes = {{60, 10}, {40, 30}, {100, 20}};
  // The first line takes 60 + 6 + 40 = 106; another 6 + 100 would pass 120, so the third child
  // wraps.
  const auto lines = arrangeFlow(120, sizes, 6);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].width, 106);
  EXPECT_EQ(lines[0].height, 30);
  const auto places = placeFlow(120, sizes, 6, 8);
  EXPECT_EQ(places[0].x, 0);
  EXPECT_EQ(places[0].y, 10);  // (30 − 10) / 2
  EXPECT_EQ(places[1].x, 66);
  EXPECT_EQ(places[1].y, 0);
  EXPECT_EQ(places[2].x, 0);
  EXPECT_EQ(places[2].y, 38);  // 30 + 8
}

}  // namespace
}  // namespace korvessan
