/*
 * Checks the ClipRendering functions as plain arithmetic, with no picture drawn. Most cases take a
 * clip from clipAt, change its transition, effects or speed, and compare the result with numbers
 * worked out by hand. The fade calls take the time in the sequence and then the time in the
 * source, which the tests keep in step: a clip at 5 s reading from 2 s is at 2.5 s of its source
 * when the sequence is at 5.5 s.
 */
#include "core/KorvessanError.hpp"
#include "media/render/ClipRendering.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvessan {
namespace {

namespace CR = ClipRendering;

MediaTime secs(double s) {
  return MediaTime::fromSeconds(s);
}

// A 4-second clip at `start`, reading its file from 2 s.
Clip clipAt(double start) {
  return Clip("c", "a", "c", ClipKind::video, 0, secs(start), MediaRange(secs(2), secs(4)), 1);
}

// 16:9 with sides that divide evenly, so a quarter of the frame is exactly 16 by 9.
const Rect clipFrame{0, 0, 64, 36};

TEST(ClipRendering, ColoursAreSixHexDigitsWithAnOptionalHash) {
  struct Case {
    const char* text;
    std::optional<std::array<float, 3>> expected;
  };
  // The comparison is exact, so a channel must come out as the same float as its byte over 255.f;
  // 0x80 is 128.
  const std::vector<Case> cases = {
      {"#FF8000", std::array<float, 3>{1, 128 / 255.f, 0}},
      {"ff8000", std::array<float, 3>{1, 128 / 255.f, 0}},
      {"#aBcDeF", std::array<float, 3>{0xAB / 255.f, 0xCD / 255.f, 0xEF / 255.f}},
      {"#FFF", std::nullopt},
      {"#FF800080", std::nullopt},
      {"##FF0000", std::nullopt},
      {"GG0000", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CR::color(c.text), c.expected);
  }
}

TEST(ClipRendering, DissolvesAndDipsRampAcrossTheirWindows) {
  // The last two numbers are the seconds before and after the cut, so with a cut at 10 s the
  // window is 9.5 to 10.5 s.
  ClipTransition dissolve("dissolve", 30, 0.5, 0.5);
  // A cut at 10 s: halfway each side gives half.
  Clip incoming = clipAt(10);
  incoming.transition = dissolve;
  Clip outgoing = clipAt(6);  // ends at 10 s
  // The incoming clip carries the transition itself; the outgoing one is handed the same
  // transition as its third argument.
  EXPECT_DOUBLE_EQ(CR::fade(incoming, {}, std::nullopt, 10, 2).opacity, 0.5);
  EXPECT_DOUBLE_EQ(CR::fade(outgoing, {}, dissolve, 10, 6).opacity, 0.5);
  // Before the window the incoming clip is invisible and the outgoing whole.
  EXPECT_DOUBLE_EQ(CR::fade(incoming, {}, std::nullopt, 9.4, 2).opacity, 0);
  EXPECT_DOUBLE_EQ(CR::fade(outgoing, {}, dissolve, 9.4, 5.4).opacity, 1);
  // The window's end is exclusive, and a transition of another type is no dissolve even in the
  // middle of its window.
  EXPECT_FALSE(CR::dissolved(dissolve, 10, 10.5));
  EXPECT_FALSE(CR::dissolved(ClipTransition("wipe", 30, 0.5, 0.5), 10, 10));

  Clip dipped = clipAt(5);
  dipped.transition = ClipTransition("dipToBlack", 30, 0, 1);
  CR::Fade start = CR::fade(dipped, {}, std::nullopt, 5, 2), half = CR::fade(dipped, {}, std::nullopt, 5.5, 2.5);
  EXPECT_DOUBLE_EQ(start.dip, 1);
  EXPECT_DOUBLE_EQ(half.dip, 0.5);
  EXPECT_FALSE(half.white);
  EXPECT_DOUBLE_EQ(CR::fade(dipped, {}, std::nullopt, 6, 3).dip, 0);
  // An outgoing dip replaces the incoming one.
  Clip shortClip("c", "a", "c", ClipKind::video, 0, secs(5), MediaRange(secs(2), secs(1)), 1);
  shortClip.transition = dipped.transition;
  // The clip ends at 6 s, so this dip covers 5.5 to 6 s and is half done at 5.75 s. The incoming
  // dip would give 0.25 of black there.
  CR::Fade both = CR::fade(shortClip, {}, ClipTransition("dipToWhite", 30, 0.5, 0), 5.75, 2.75);
  EXPECT_TRUE(both.white);
  EXPECT_DOUBLE_EQ(both.dip, 0.5);
  // Opacity multiplies the framing's with the transform effect's.
  Clip faded = clipAt(0);
  faded.effects = std::vector<ClipEffect>{ClipEffect("t", "transform", {{"opacity", JSONValue(0.5)}})};
  Framing half_{};
  half_.opacity = 0.5;
  EXPECT_DOUBLE_EQ(CR::fade(faded, half_, std::nullopt, 1, 3).opacity, 0.25);
}

TEST(ClipRendering, StabiliseCropAndFramingGeometry) {
  ClipEffect still("s", "stabilize");
  EXPECT_DOUBLE_EQ(CR::stabilize(still, 64, 36, 0).zoom, 1);
  ClipEffect shaky("s", "stabilize", {{"amount", JSONValue(0.5)}},
                   std::map<std::string, std::vector<Keyframe>>{{"dx", {Keyframe(0, 0.5), Keyframe(1, -0.1)}}});
  // The largest key decides: 0.5 × 0.5 adds 0.25 to a zoom of 1, and the key of -0.1 adds nothing.
  EXPECT_DOUBLE_EQ(CR::stabilize(shaky, 64, 36, 0).zoom, 1.25);

  ClipEffect none("t", "transform");
  EXPECT_FALSE(CR::cropRect(&none, 64, 36, 0));
  EXPECT_FALSE(CR::cropRect(nullptr, 64, 36, 0));
  // The two crops overlap and would leave 64 × (1 - 1.2) = -12.8 columns. The width is held at 1
  // instead, starting at the left crop's edge, 0.6 × 64 = 38.4.
  ClipEffect strip("t", "transform", {{"crop", JSONValue{{"l", 0.6}, {"r", 0.6}}}});
  std::optional<Rect> kept = CR::cropRect(&strip, 64, 36, 0);
  ASSERT_TRUE(kept);
  EXPECT_DOUBLE_EQ(kept->width, 1);
  EXPECT_DOUBLE_EQ(kept->height, 36);
  EXPECT_NEAR(kept->x, 38.4, 1e-9);

  // A 4:3 picture in a 16:9 frame: fit leaves side bars, fill cuts top and bottom.
  Framing fit{}, fill{};
  fill.fit = false;
  CR::Transform f = CR::framing(fit, nullptr, 48, 36, clipFrame, 0);
  // Fit scales by the smaller ratio, 36 / 36 = 1, and splits the spare 64 - 48 = 16 columns into 8
  // a side.
  EXPECT_DOUBLE_EQ(f(0, 0)[0], 8);
  EXPECT_DOUBLE_EQ(f(48, 36)[0], 56);
  EXPECT_DOUBLE_EQ(f(48, 36)[1], 36);
  // Fill scales by the larger ratio, 64 / 48, making the picture 48 high; the 12 rows too many
  // hang over by 6 at each end.
  CR::Transform g = CR::framing(fill, nullptr, 48, 36, clipFrame, 0);
  EXPECT_DOUBLE_EQ(g(0, 0)[0], 0);
  EXPECT_DOUBLE_EQ(g(0, 0)[1], -6);
  EXPECT_DOUBLE_EQ(g(48, 36)[1], 42);
  // A positive rotation turns clockwise on screen: the top-left corner swings to the top right.
  ClipEffect turned("t", "transform", {{"rotation", JSONValue(90.0)}});
  CR::Transform r = CR::framing(fill, &turned, 64, 36, clipFrame, 0);
  // Y runs upwards, so the top left is (0, 36), which is (-32, 18) from the middle. A clockwise
  // quarter turn makes that (18, 32), and adding the middle (32, 18) gives (50, 50).
  auto topLeft = r(0, 36);
  EXPECT_NEAR(topLeft[0], 50, 1e-9);
  EXPECT_NEAR(topLeft[1], 50, 1e-9);
}

TEST(ClipRendering, EffectRectanglesAreFractionsFromTheTopLeft) {
  Rect m = CR::maskRect(ClipEffect("m", "mask"), clipFrame, std::nullopt);
  EXPECT_DOUBLE_EQ(m.x, 16);
  EXPECT_DOUBLE_EQ(m.y, 9);
  EXPECT_DOUBLE_EQ(m.width, 32);
  EXPECT_DOUBLE_EQ(m.height, 18);
  auto corners = CR::pinCorners(ClipEffect("p", "pin"), clipFrame, 0);
  EXPECT_EQ(corners[0], (Vec2{0, 36}));
  EXPECT_EQ(corners[2], (Vec2{64, 0}));
  // With y left out the rectangle sits at the top. It is 0.25 × 36 = 9 high, so in upward
  // coordinates its lower edge is at 36 - 9 = 27.
  ClipEffect place("p", "place", {{"x", JSONValue(0.5)}, {"w", JSONValue(0.5)}, {"h", JSONValue(0.25)}});
  auto [from, to] = CR::placeRects(place, clipFrame, std::nullopt);
  EXPECT_DOUBLE_EQ(from.width, 64);
  EXPECT_DOUBLE_EQ(to.x, 32);
  EXPECT_DOUBLE_EQ(to.y, 27);
  EXPECT_DOUBLE_EQ(to.height, 9);
}

TEST(ClipRendering, FrameIndicesAndSourceTimes) {
  EXPECT_EQ(CR::frameIndex(7.0 / 24, 24), 7);
  // A time a rounding error short of a frame still counts as that frame: 0.00005 of a frame early
  // is forgiven, 0.001 is not.
  EXPECT_EQ(CR::frameIndex(7.0 / 24 - 0.00005 / 24, 24), 7);
  EXPECT_EQ(CR::frameIndex(7.0 / 24 - 0.001 / 24, 24), 6);
  // 1e300 is finite, but no integer can hold its frame number, so a test for NaN and infinity
  // alone would let it through.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
    SCOPED_TRACE(bad);
    try {
      CR::frameIndex(bad, 24);
      ADD_FAILURE() << "no error";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "render_failed");
      EXPECT_STREQ(e.what(), "The frame’s time can’t be placed on the cut’s frames.");
    }
  }
  Clip fast = clipAt(10);
  fast.speed = 2;
  // One second into the clip at speed 2 is two seconds of source, after the 2 s it starts from.
  EXPECT_DOUBLE_EQ(CR::sourceTime(fast, 11), 4);
}

}  // namespace
}  // namespace korvessan
