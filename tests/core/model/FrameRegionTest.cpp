/*
 * Checks that a region in fractions of a frame knows whether it lies inside that frame, and that
 * reading one does not enforce this.
 */
#include "core/model/FrameRegion.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvessan;

TEST(FrameRegion, Validity) {
  const double inf = INFINITY;
  struct Case {
    FrameRegion r;
    bool valid;
  } cases[] = {
      {{0, 0, 1, 1}, true},        {{0.5, 0.5, 0.5, 0.500005}, true}, {{0.5, 0.5, 0.5, 0.50002}, false},
      {{0.2, 0.2, 0, 0.1}, false}, {{-0.1, 0, 0.5, 0.5}, false},      {{0, 0, NAN, 0.5}, false},
      {{0, inf, 0.5, 0.5}, false}, {{0, 0, 0.5, -0.5}, false},        {{0.99, 0.99, 0.01, 0.01}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.r.x << " " << c.r.y << " " << c.r.width << " " << c.r.height);
    EXPECT_EQ(c.r.isValid(), c.valid);
  }
}

TEST(FrameRegion, DecodesWithoutCheckingAndRequiresEveryMember) {
  FrameRegion r = decodeText<FrameRegion>(R"({"x":-1,"y":-1,"width":2,"height":2})");
  EXPECT_EQ(r, (FrameRegion{-1, -1, 2, 2}));
  // Callers must ask for validity after decoding.
  EXPECT_FALSE(r.isValid());
  EXPECT_EQ(encodeText(r), R"({"height":2,"width":2,"x":-1,"y":-1})");
  EXPECT_THROW(decodeText<FrameRegion>(R"({"x":0,"y":0,"width":1})"), KorvessanError);
  // Zero and minus zero compare equal but differ in bits, so the hash must treat them alike.
  EXPECT_EQ(hashValue(FrameRegion{0, -0.0, 1, 1}), hashValue(FrameRegion{0, 0, 1, 1}));
}
