/*
 * Checks how a screen in a shot is measured, followed and turned into keys, either to pin another
 * clip into it or to push in until it fills the frame. The takes are real files, but tracking and
 * rectangle finding are mostly scripted, so the expected corners, scales and key counts follow
 * from plain arithmetic. Corners go in with y running down from the top, while the detector's
 * rectangles have y running up. Refusals are compared by both code and full message, so a change
 * of wording fails here too.
 */
#include "media/checks/PictureMeasuresFixtures.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

namespace korvessan {
namespace {

using testing::clipOf;
using testing::patternTake;
namespace TA = TimelineAnalysis;

const std::filesystem::path& trackingTakes() {
  // Static, so the folder outlives each test and the returned reference stays valid. Tests share
  // it and therefore need different take names.
  static testing::TestFolder folder;
  return folder.path();
}

// Only KorvessanError is caught; another exception type leaves the helper and fails the test by
// itself.
template <class F>
void expectTrackingRefusal(F f, const std::string& code, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no error";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), code);
    EXPECT_EQ(e.message(), message);
  }
}

// A box in frame fractions from its top left, as the editor gives corners.
TA::Corners boxCorners(double x, double y, double w, double h) {
  // Runs clockwise from the top left, the order the corner keys tl, tr, br, bl rely on. A box at
  // 0.25, 0.25 of size 0.5 has its third point at 0.75, 0.75.
  return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

const TA::Size hd{1920, 1080};

TEST(ScreenRectangles, AreaPlacementAndKeysRoundAsTheyShould) {
  TA::Quad q{{{0.1, 0.1}, {0.5, 0.1}, {0.5, 0.3}, {0.1, 0.3}}};
  EXPECT_NEAR(TA::area(q), 0.08, 1e-12);
  // Detector rectangles measure y from the bottom, so quad turns each y into 1 − y: 0.9 becomes
  // 0.1 and 0.7 becomes 0.3.
  vision::Rectangle up{{0.1, 0.9}, {0.5, 0.9}, {0.5, 0.7}, {0.1, 0.7}, 0.8};
  TA::Quad down = TA::quad(up);
  EXPECT_NEAR(down[0].y, 0.1, 1e-12);
  EXPECT_NEAR(down[2].y, 0.3, 1e-12);

  // 4:3 fitted into 16:9, zoomed 2 by its transform and moved right 0.1.
  Clip clip = clipOf(MediaAsset(), 0, 1);
  clip.effects =
      std::vector<ClipEffect>{ClipEffect("fx", "transform", {{"scale", JSONValue(2)}, {"x", JSONValue(0.1)}})};
  // Fitting takes the smaller of 1920/640 = 3 and 1080/480 = 2.25, and the zoom doubles it to 4.5.
  // The height is 480 × 4.5 / 1080 = 2 frames and the width 1.5, centred and then shifted, so x is
  // 0.5 − 0.75 + 0.1 = −0.15.
  TA::Placement p = TA::placement(clip, {640, 480}, hd, std::nullopt);
  EXPECT_NEAR(p.height, 2, 1e-12);
  EXPECT_NEAR(p.width, 640 * 4.5 / 1920, 1e-12);
  EXPECT_NEAR(p.x, 0.5 - p.width / 2 + 0.1, 1e-12);
  EXPECT_NEAR(p.y, -0.5, 1e-12);
  clip.framing.fit = false;
  clip.effects.reset();
  // Without fit the larger ratio, 3, applies: the width fills the frame exactly and the height
  // overflows to 1.33.
  TA::Placement filled = TA::placement(clip, {640, 480}, hd, std::nullopt);
  EXPECT_NEAR(filled.width, 1, 1e-12);
  EXPECT_NEAR(filled.height, 480 * 3.0 / 1080, 1e-12);

  // Times keep six decimals and values four. The third value has no time to go with it and yields
  // no key.
  TA::Keys k = TA::keys({0.5123456, 1}, {{"a", {0.5123456, 2, 3}}});
  ASSERT_EQ(k.at("a").size(), 2u);
  EXPECT_EQ(k.at("a")[0].t, 0.512346);
  EXPECT_EQ(k.at("a")[0].v, 0.5123);
}

TEST(Pinning, LosingAQuarterOfThePicturesIsTheMostWithoutAWarning) {
  // 40 pictures: a 20-frames-a-second take is read at 15 a second... a 8/3 s story gives 40.
  MediaAsset take = patternTake(trackingTakes(), "Shot", 4, 30);
  Clip story = clipOf(take, 0, 40.0 / 15);
  // The insert lasts 3 s but the story only 8/3 s, so the 40 keys cover just the time they share.
  Clip pinned = clipOf(take, 0, 3, 0, 1);
  pinned.name = "Insert";
  TA::Corners corners = boxCorners(0.25, 0.25, 0.5, 0.5);
  // 10 of 40 is exactly 25% and stays silent; 11 of 40 is 27.5%, which the message gives as 27%.
  struct Case {
    int lost;
    std::optional<std::string> warning;
  } cases[] = {{0, std::nullopt},
               {10, std::nullopt},
               {11, "I lost the screen in 27% of Shot; the pin holds its last place there."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lost);
    // Each pin gets a fresh tracker, so the low answers come at its start. 0.2 must count as lost
    // and 0.9 as found.
    auto confidence = [lost = c.lost](int n) { return n < lost ? 0.2 : 0.9; };
    ResolvedValues got =
        TA::pin(pinned, story, take, corners, hd, 30, {}, testing::standIns(nullptr, nullptr, nullptr, confidence));
    ASSERT_TRUE(got.keys);
    EXPECT_EQ(got.keys->size(), 8u);
    ASSERT_EQ(got.keys->at("tl.x").size(), 40u);
    EXPECT_EQ(got.keys->at("tl.x")[0].v, 0.25);
    EXPECT_EQ(got.keys->at("br.y").back().v, 0.75);
    EXPECT_EQ(got.warnings, c.warning ? std::optional(std::vector<std::string>{*c.warning}) : std::nullopt);
  }

  // Without corners and with no rectangle in the shot there is no screen.
  testing::FixedRectangles none;
  expectTrackingRefusal(
      [&] { TA::pin(pinned, story, take, std::nullopt, hd, 30, {}, testing::standIns(nullptr, nullptr, &none)); },
      "no_screen",
      "I couldn't find a screen, window or sign in Shot to use. Give corners: four [x, y] points, fractions "
      "of the frame from its top left (top left, top right, bottom right, bottom left).");
  // Found rectangles: the largest is pinned into; given corners skip detection.
  testing::FixedRectangles two;
  // The areas are 0.04 and 0.30, so the second wins although its confidence is lower.
  two.found = {vision::Rectangle{{0.1, 0.9}, {0.3, 0.9}, {0.3, 0.7}, {0.1, 0.7}, 0.9},
               vision::Rectangle{{0.4, 0.8}, {0.9, 0.8}, {0.9, 0.2}, {0.4, 0.2}, 0.5}};
  ResolvedValues found = TA::pin(pinned, story, take, std::nullopt, hd, 30, {},
                                 testing::standIns(nullptr, nullptr, &two, [](int) { return 1.0; }));
  EXPECT_EQ(found.keys->at("tl.x")[0].v, 0.4);
  // The detector's top edge at 0.8 turns into 0.2. Exact comparison works because key values are
  // rounded to four places.
  EXPECT_EQ(found.keys->at("tl.y")[0].v, 0.2);
  // The earlier pin has already raised the counter, so the check compares with this value and not
  // with 0.
  int looked = two.looked;
  TA::pin(pinned, story, take, corners, hd, 30, {}, testing::standIns(nullptr, nullptr, &two, [](int) { return 1.0; }));
  EXPECT_EQ(two.looked, looked);

  // An engine's own failure reaches the editor naming the take.
  struct Broken : vision::RectangleDetector {
    std::vector<vision::Rectangle> detect(const vision::Picture&, const vision::RectangleRequest&) override {
      // A plain standard exception, to show that it comes out as a KorvessanError with the
      // original text inside the message.
      throw std::runtime_error("the detector fell over");
    }
  } broken;
  auto failing = testing::standIns();
  failing.rectangles = [&]() -> vision::RectangleDetector& { return broken; };
  expectTrackingRefusal([&] { TA::pin(pinned, story, take, std::nullopt, hd, 30, {}, failing); }, "analysis_failed",
                        "Couldn't analyse the pictures of Shot: the detector fell over.");

  Clip later = pinned;
  // The story ends at 8/3 s, so a start at 5 s leaves no overlap.
  later.start = MediaTime::fromSeconds(5);
  expectTrackingRefusal([&] { TA::pin(later, story, take, corners, hd, 30); }, "bad_argument",
                        "Insert isn't over Shot.");
  expectTrackingRefusal(
      [&] {
        // Wrong in two ways: three points where four are needed, and a last point with one
        // coordinate.
        TA::pin(pinned, story, take, TA::Corners{{0, 0}, {1, 0}, {1}}, hd, 30);
      },
      "bad_argument",
      "corners is four [x, y] points, fractions of the frame from its top left: top left, top right, bottom "
      "right, bottom left.");
}

TEST(ZoomingThrough, PushLengthsFullZoomAndTheStillsLastCorners) {
  MediaAsset take = patternTake(trackingTakes(), "Wide", 12, 30);
  auto steady = testing::standIns(nullptr, nullptr, nullptr, [](int) { return 1.0; });
  Clip left = clipOf(take, 0, 12);
  left.name = "Wide";
  struct Case {
    double seconds;
    size_t keys;
  } lengths[] = {{0.05, 3}, {20, 301}, {1, 31}};
  // A push has one key more than it has frames, so 1 s at 30 gives 31. The 20 s request stops at
  // 300 frames, or 10 s, though the clip has 12 s to give; 0.05 s is 1.5 frames and yields two
  // steps.
  for (const Case& c : lengths) {
    SCOPED_TRACE(c.seconds);
    ResolvedValues got = TA::zoomThrough(left, take, c.seconds, boxCorners(0.25, 0.25, 0.5, 0.5), hd, 30, {}, steady);
    ASSERT_EQ(got.keys->size(), 11u);
    for (const auto& [name, list] : *got.keys) EXPECT_EQ(list.size(), c.keys) << name;
    EXPECT_EQ(got.keys->at("scale").front().v, 1);
    // A screen half the frame wide and high needs 1 / 0.5 = 2×, and since it is centred, x ends at
    // 0.
    EXPECT_EQ(got.keys->at("scale").back().v, 2);
    EXPECT_EQ(got.keys->at("x").back().v, 0);
    // At full zoom the screen's corners coincide with the frame's own, so the still covers the
    // whole picture at the end of the push.
    for (auto [name, v] : {std::pair{"tl.x", 0.0},
                           {"tl.y", 0.0},
                           {"tr.x", 1.0},
                           {"tr.y", 0.0},
                           {"br.x", 1.0},
                           {"br.y", 1.0},
                           {"bl.x", 0.0},
                           {"bl.y", 1.0}})
      EXPECT_EQ(got.keys->at(name).back().v, v) << name;
    EXPECT_NEAR(got.keys->at("tl.x").front().v, 0.25, 1e-9);
  }

  // Exactly n ÷ fps long is long enough; a frame shorter is not.
  Clip second = clipOf(take, 0, 1);
  EXPECT_NO_THROW(TA::zoomThrough(second, take, 1, boxCorners(0.25, 0.25, 0.5, 0.5), hd, 30, {}, steady));
  // 29 frames against the 30 that a 1 s push needs.
  Clip shorter = clipOf(take, 0, 29.0 / 30);
  shorter.name = "Short";
  expectTrackingRefusal(
      [&] { TA::zoomThrough(shorter, take, 1, boxCorners(0.25, 0.25, 0.5, 0.5), hd, 30, {}, steady); }, "bad_argument",
      "Short is shorter than the push.");

  // 0.125 of the frame needs exactly 8×; 0.12 would need 8.3×.
  ResolvedValues eight = TA::zoomThrough(left, take, 1, boxCorners(0.4375, 0.4, 0.125, 0.2), hd, 30, {}, steady);
  EXPECT_EQ(eight.keys->at("scale").back().v, 8);
  // The narrower side sets the zoom: 1 / 0.12 = 8.3, while the height of 0.2 would need only 5.
  // The 2% is the area, 0.12 × 0.2 = 0.024.
  expectTrackingRefusal(
      [&] { TA::zoomThrough(left, take, 1, boxCorners(0.44, 0.4, 0.12, 0.2), hd, 30, {}, steady); }, "bad_argument",
      "The screen in Wide is only 2% of the frame; filling the frame with it would take 8.3×, and 8× is "
      "the most a transform does. Use a closer shot, or a shorter push from a closer frame.");
  // Larger than the frame: a pull out.
  ResolvedValues out = TA::zoomThrough(left, take, 1, boxCorners(-0.25, -0.25, 1.5, 1.5), hd, 30, {}, steady);
  // Filling the frame with something 1.5 times its size takes a scale of about 0.67.
  EXPECT_LT(out.keys->at("scale").back().v, 1);

  // Losing the screen: over a quarter of the push warns.
  auto losing = testing::standIns(nullptr, nullptr, nullptr, [](int n) { return n < 10 ? 0.1 : 1.0; });
  ResolvedValues lost = TA::zoomThrough(left, take, 1, boxCorners(0.25, 0.25, 0.5, 0.5), hd, 30, {}, losing);
  EXPECT_EQ(
      lost.warnings,
      std::optional(std::vector<std::string>{"I lost the screen in 33% of the push; it holds its last place there."}));

  // A screen found only in the last picture still seeds the tracking from the first.
  struct LastOnly : vision::RectangleDetector {
    int calls = 0;
    std::vector<vision::Rectangle> detect(const vision::Picture&, const vision::RectangleRequest&) override {
      // Answers on the third look only. Its y values run upwards, so this is the same centred
      // half-size box as above, which is why the scale again ends at 2.
      return ++calls == 3 ? std::vector<vision::Rectangle>{{{0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}, {0.25, 0.25}, 1}}
                          : std::vector<vision::Rectangle>{};
    }
  } lastOnly;
  // A copy, so `steady` keeps its own detector.
  auto late = steady;
  late.rectangles = [&]() -> vision::RectangleDetector& { return lastOnly; };
  ResolvedValues seeded = TA::zoomThrough(left, take, 1, std::nullopt, hd, 30, {}, late);
  EXPECT_EQ(lastOnly.calls, 3);
  EXPECT_EQ(seeded.keys->at("scale").back().v, 2);
}

}  // namespace
}  // namespace korvessan
