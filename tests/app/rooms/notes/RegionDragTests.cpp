/*
 * Feeds pointer positions to RegionDrag and handle positions to RegionGeometry, and checks the
 * fractional boxes that come back. A drag is one or more calls to changed() closed by ended(),
 * which names what the caller must do with the box and leaves the object ready for the next drag.
 * Pointers are in points on a 1000 × 500 picture, while boxes are fractions of it.
 */
#include "app/rooms/notes/RegionDrag.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using H = RegionGeometry::Handle;

namespace {

void expectBox(const RegionBox& got, const RegionBox& want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
  EXPECT_NEAR(got.width, want.width, 1e-9);
  EXPECT_NEAR(got.height, want.height, 1e-9);
}

RegionDrag::Scene picture(bool tool = false, std::optional<RegionBox> editable = std::nullopt) {
  return {1000, 500, tool, editable};
}

TEST(RegionDrag, DrawingABoxWithTheToolOn) {
  RegionDrag drag;
  // 100/1000 and 50/500 both give 0.1; the far corner is 0.5, 0.35, so the box is 0.4 wide and
  // 0.25 high.
  auto change = drag.changed(picture(true), {100, 50}, {500, 175}, false);
  EXPECT_TRUE(change.startsDrawing);
  ASSERT_TRUE(change.region);
  expectBox(*change.region, {0.1, 0.1, 0.4, 0.25});
  EXPECT_EQ(RegionGeometry::sizeTag(*change.region), "40 × 25%");
  EXPECT_EQ(RegionGeometry::spoken(*change.region), "Region, 40 by 25 percent, at left 10, top 10");
  EXPECT_EQ(drag.ended(change.region), RegionDrag::End::markBox);

  // Past the picture and backwards: clamped, with a positive size.
  change = drag.changed(picture(true), {500, 175}, {-40, 900}, false);
  EXPECT_FALSE(drag.changed(picture(true), {500, 175}, {-40, 900}, false).startsDrawing);
  expectBox(*change.region, {0, 0.35, 0.5, 0.65});
  drag.ended(change.region);
}

TEST(RegionDrag, WithoutTheToolADrawStartsOnlyPastThreePoints) {
  RegionDrag drag;
  EXPECT_FALSE(drag.changed(picture(), {100, 100}, {102, 101}, false).region);
  EXPECT_EQ(drag.kind(), RegionDrag::Kind::none);
  EXPECT_EQ(drag.ended(std::nullopt), RegionDrag::End::nothing);
  auto change = drag.changed(picture(), {100, 100}, {104, 100}, false);
  EXPECT_TRUE(change.startsDrawing);
  // A box this small is dropped, and the tool it turned on goes off again.
  EXPECT_EQ(drag.ended(change.region), RegionDrag::End::discardAndToolOff);
  drag.changed(picture(true), {100, 100}, {104, 100}, false);
  // The verdict rests on the box handed in, here 4 points wide and flat. The tool was already on,
  // so it is left on.
  EXPECT_EQ(drag.ended(RegionBox{0.1, 0.2, 0.004, 0}), RegionDrag::End::discard);
}

TEST(RegionDrag, MovingStopsAtTheEdgeAndAClickMovesNothing) {
  RegionBox box{0.5, 0.2, 0.3, 0.2};  // 500,100 to 800,200 in points
  RegionDrag drag;
  auto change = drag.changed(picture(false, box), {650, 150}, {950, 150}, false);
  EXPECT_EQ(drag.kind(), RegionDrag::Kind::move);
  // 300 points is 0.3, which would put the left edge at 0.8; the width 0.3 holds it at 0.7.
  expectBox(*change.region, {0.7, 0.2, 0.3, 0.2});
  EXPECT_EQ(drag.ended(change.region), RegionDrag::End::finishBox);
  change = drag.changed(picture(false, box), {650, 150}, {650, 150}, false);
  expectBox(*change.region, box);
  drag.ended(change.region);
  // Inside the rim, away from the handles, still moves; with the tool on a drag draws.
  drag.changed(picture(false, box), {503, 150}, {503, 150}, false);
  EXPECT_EQ(drag.kind(), RegionDrag::Kind::resize);  // within 7 points of the leading handle
  drag.ended(std::nullopt);
  drag.changed(picture(false, box), {515, 130}, {515, 130}, false);
  EXPECT_EQ(drag.kind(), RegionDrag::Kind::move);
  drag.ended(std::nullopt);
  EXPECT_TRUE(drag.changed(picture(true, box), {650, 150}, {700, 190}, false).startsDrawing);
}

TEST(RegionGeometry, ResizingFlipsKeepsTheMinimumAndTheAspect) {
  using RegionGeometry::resized;
  RegionBox box{0.2, 0.2, 0.2, 0.1};
  // The corner opposite the handle, at 0.4, 0.3, stays fixed, so pulling past it flips the box.
  expectBox(resized(box, H::topLeading, {0.9, 0.9}, false), {0.4, 0.3, 0.5, 0.6});
  expectBox(resized(box, H::topLeading, {0.4, 0.3}, false), {0.4, 0.3, 0.02, 0.02});
  // With the aspect kept, a side handle drives the other side too: width 0.2 to 0.4 doubles the
  // height from 0.1 to 0.2.
  expectBox(resized(box, H::trailing, {0.6, 0.25}, true), {0.2, 0.2, 0.4, 0.2});
  expectBox(resized(box, H::bottom, {0.3, 0.5}, true), {0.2, 0.2, 0.6, 0.3});
  // Kept inside the picture.
  expectBox(resized({0.7, 0.7, 0.2, 0.2}, H::bottomTrailing, {1, 1}, true), {0.7, 0.7, 0.3, 0.3});
}

TEST(RegionGeometry, OverlappingHandlesOfASmallBoxGoInOrder) {
  RegionBox tiny{100, 100, 6, 6};
  // The top handle at 103, 100 is nearer, but topLeading is also in reach and comes first.
  EXPECT_EQ(RegionGeometry::handle({103, 103}, tiny), H::topLeading);
  EXPECT_EQ(RegionGeometry::handle({108, 96}, tiny), H::top);  // topTrailing is in reach too
  EXPECT_FALSE(RegionGeometry::handle({120, 120}, tiny));
}

}  // namespace
