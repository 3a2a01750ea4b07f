// The waveform's bars: step, width, corner, height and the played ones.
#include "app/rooms/library/LibraryWaveform.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

// Runs a table of levels, sizes and progress through LibraryWaveform::bars and checks one bar's
// shape and the played flag of every bar, then a crowded row and an empty one.
TEST(LibraryWaveform, BarsFollowTheLevelsAndTheProgress) {
  struct Case {
    const char* what;
    std::vector<float> levels;
    QSizeF size;
    std::optional<double> progress;
    size_t bar;  // the bar looked at
    QRectF rect;
    double radius;
    std::vector<bool> played;
  };
  // Every level gets an equal step and its bar the middle 60% of it: four levels in 100 give steps
  // of 25, so bar 1 starts at 25 + 5 and is 15 wide.
  const std::vector<Case> cases = {
      {"one level", {0.5f}, {100, 40}, std::nullopt, 0, {20, 10, 60, 20}, 1.5, {false}},
      {"a silent level is 2 high", {0}, {100, 40}, std::nullopt, 0, {20, 19, 60, 2}, 1.5, {false}},
      {"half played", {1, 1, 1, 1}, {100, 40}, 0.5, 1, {25 + 5, 0, 15, 40}, 1.5, {true, true, false, false}},
      {"nothing played at 0", {1, 1, 1, 1}, {100, 40}, 0.0, 0, {5, 0, 15, 40}, 1.5, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bars = LibraryWaveform::bars(c.levels, c.size, c.progress);
    // A wrong count has to stop the test here, before the indexing below.
    ASSERT_EQ(bars.size(), c.levels.size());
    EXPECT_EQ(bars[c.bar].rect, c.rect);
    EXPECT_DOUBLE_EQ(bars[c.bar].radius, c.radius);
    std::vector<bool> played;
    for (const auto& b : bars) played.push_back(b.played);
    EXPECT_EQ(played, c.played);
  }
  // 400 levels in 200: a step of 0.5, bars at their 1-point least, overlapping.
  const auto dense = LibraryWaveform::bars(std::vector<float>(400, 0.5f), {200, 40}, std::nullopt);
  EXPECT_DOUBLE_EQ(dense[0].rect.width(), 1);
  // Half of 0.3, the width that 60% of the step gives before the least of 1 applies.
  EXPECT_DOUBLE_EQ(dense[0].radius, 0.15);
  EXPECT_GT(dense[0].rect.right(), dense[1].rect.left());
  EXPECT_TRUE(LibraryWaveform::bars({}, {100, 40}, 0.5).empty());
}

}  // namespace
