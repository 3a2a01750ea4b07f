// The arithmetic of layouts: rectangles, crops, following a face and the
// effects that carry them.

#include "core/extensions/LayoutGeometry.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvessan;
using namespace korvessan::LayoutGeometry;

namespace {

using L = FrameLayout;

// Sets these five fields explicitly; the rest, such as edge, keep their defaults.
FrameLayout layout(L::Kind kind, L::Corner corner = L::Corner::bottomRight, L::Size size = L::Size::medium,
                   L::Shape shape = L::Shape::circle, L::Screen screen = L::Screen::full) {
  FrameLayout l;
  l.kind = kind;
  l.corner = corner;
  l.size = size;
  l.shape = shape;
  l.screen = screen;
  return l;
}

// Expected values are written to four places and can be off by up to 0.00005, which the tolerance
// just covers.
void expectRect(const Rect& got, const Rect& want) {
  EXPECT_NEAR(got.x, want.x, 0.00006);
  EXPECT_NEAR(got.y, want.y, 0.00006);
  EXPECT_NEAR(got.w, want.w, 0.00006);
  EXPECT_NEAR(got.h, want.h, 0.00006);
}

const Size hd(1920, 1080);

TEST(LayoutGeometry, CameraAndScreenRectangles) {
  struct Case {
    const char* what;
    FrameLayout layout;
    Size frame;
    Rect camera;
    std::optional<Rect> screen;  // for a 2880 × 1800 recording
  };
  // Rectangles are fractions of the frame. The bubble is square in pixels: 0.1575 × 1920 and 0.28
  // × 1080 are both 302.4. Its margins to the right and below are 43.2 pixels each. Beside or
  // above the camera, the screen keeps the recording's 1.6 shape: 0.6062 × 1920 by 0.6736 × 1080
  // is about 1164 by 727.
  for (const Case& c : std::vector<Case>{
           {"bubble", layout(L::Kind::screenAndYou), hd, {0.82, 0.68, 0.1575, 0.28}, Rect{0, 0, 1, 1}},
           {"large wide top left",
            layout(L::Kind::screenAndYou, L::Corner::topLeft, L::Size::large, L::Shape::wide),
            hd,
            {0.0225, 0.04, 0.36, 0.36},
            std::nullopt},
           {"side by side",
            layout(L::Kind::sideBySide),
            hd,
            {0.6512, 0.04, 0.3263, 0.92},
            Rect{0.0225, 0.1632, 0.6062, 0.6736}},
           {"stacked",
            layout(L::Kind::sideBySide),
            Size(1080, 1920),
            {0.0711, 0.3514, 0.8578, 0.6086},
            Rect{0.114, 0.04, 0.772, 0.2714}},
           {"you", layout(L::Kind::you), hd, {0, 0, 1, 1}, Rect{0, 0, 1, 1}},
           {"screen", layout(L::Kind::screen), hd, {0, 0, 1, 1}, Rect{0, 0, 1, 1}},
       }) {
    SCOPED_TRACE(c.what);
    expectRect(cameraRect(c.layout, c.frame), c.camera);
    if (c.screen) expectRect(screenRect(c.layout, c.frame, Size(2880, 1800)), *c.screen);
  }
  EXPECT_TRUE(stacks(Size(1080, 1920)));
  // A square frame still goes side by side.
  EXPECT_FALSE(stacks(Size(1080, 1080)));
  FrameLayout framed =
      layout(L::Kind::screenAndYou, L::Corner::bottomRight, L::Size::medium, L::Shape::circle, L::Screen::framed);
  expectRect(screenRect(framed, hd, hd), {0.06, 0.06, 0.88, 0.88});
}

TEST(LayoutGeometry, CropsAroundAFaceAndTheirPlace) {
  const Rect bubble = cameraRect(layout(L::Kind::screenAndYou), hd);
  // The crop's height is 0.2 / 0.4 = 0.5. The square bubble then needs a width of 0.5 × 1080 /
  // 1920 = 0.28125, centred on the face at x 0.5. The face sits 42 percent down the crop: 0.4 -
  // 0.42 × 0.5 = 0.19.
  const Rect faced = crop(FaceSample{0, 0.5, 0.4, 0.2}, 0.2, bubble, hd, hd);
  expectRect(faced, {0.359375, 0.19, 0.28125, 0.5});
  // The scale is the bubble's height over the crop's, 0.28 / 0.5. The offsets are measured from
  // the frame's centre: the bubble's centre is at y 0.82, so 0.32, plus 0.06 × 0.56 = 0.0336
  // because the crop's centre (0.44) lies above the middle.
  const Placed p = place(faced, bubble, hd, hd);
  EXPECT_NEAR(p.scale, 0.56, 1e-9);
  EXPECT_NEAR(p.x, 0.39875, 1e-9);
  EXPECT_NEAR(p.y, 0.3536, 1e-9);
  // With neither face nor height the crop is 0.7 high and placed as if a face were at (0.5, 0.4).
  expectRect(crop(std::nullopt, std::nullopt, bubble, hd, hd), {0.303125, 0.106, 0.39375, 0.7});

  // The face fills four tenths of the crop's height, within 0.3 and 1 of the source.
  EXPECT_DOUBLE_EQ(crop(std::nullopt, 0.45, bubble, hd, hd).h, 1);
  EXPECT_DOUBLE_EQ(crop(std::nullopt, 0.1, bubble, hd, hd).h, 0.3);
  // A target wider than the source allows: the full width and a shorter crop.
  const Rect wide = crop(std::nullopt, 0.4, Rect{0, 0, 1, 0.2}, hd, hd);
  EXPECT_DOUBLE_EQ(wide.w, 1);
  EXPECT_NEAR(wide.h, 0.2, 1e-12);
}

TEST(LayoutGeometry, SmoothingAndFollowing) {
  std::vector<double> ramp(8, 0.0);
  ramp.push_back(14);
  // A mean over three neighbours on either side, divided by the values that exist. Index 5 sees
  // seven values, 14 / 7 = 2; the last one sees four, 14 / 4 = 3.5. Missing neighbours are not
  // counted as zeros.
  const std::vector<double> smoothed = smooth(ramp, 3);
  ASSERT_EQ(smoothed.size(), 9u);
  for (size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(smoothed[i], 0);
  EXPECT_DOUBLE_EQ(smoothed[5], 2);
  EXPECT_NEAR(smoothed[6], 2.333333333, 1e-9);
  EXPECT_DOUBLE_EQ(smoothed[7], 2.8);
  EXPECT_DOUBLE_EQ(smoothed[8], 3.5);
  EXPECT_EQ(smooth({0, 0, 0, 7}, 3), (std::vector<double>{1.75, 1.75, 1.75, 1.75}));
  EXPECT_TRUE(smooth({}, 3).empty());

  const Rect bubble = cameraRect(layout(L::Kind::screenAndYou), hd);
  // Without a track there is still one key, at the start time, so callers can rely on front().
  EXPECT_EQ(follow(nullptr, 3, 9, bubble, hd, hd).size(), 1u);
  EXPECT_EQ(follow(nullptr, 3, 9, bubble, hd, hd).front().t, 3);

  FaceTrack still;
  for (int t = 0; t <= 20; ++t) still.samples.push_back(FaceSample{double(t), 0.5, 0.4, 0.2});
  // A face that stays put needs no movement, so 21 samples come down to one key.
  EXPECT_EQ(follow(&still, 0, 20, bubble, hd, hd).size(), 1u);

  FaceTrack moving;
  for (int t = 0; t <= 20; ++t) moving.samples.push_back(FaceSample{double(t), 0.2 + 0.03 * t, 0.4, 0.2});
  const std::vector<CropKey> keys = follow(&moving, 0, 20, bubble, hd, hd);
  ASSERT_GT(keys.size(), 2u);
  EXPECT_EQ(keys.back().t, 20);
  // Keys are at least 2 s apart, less a little for rounding. The last is left out of the check
  // because it must sit at the end, however close the one before it is.
  for (size_t i = 1; i + 1 < keys.size(); ++i) EXPECT_GE(keys[i].t - keys[i - 1].t, 1.999999);

  // One key gives fixed params and no keyframes; several give keyframes, and x is then absent from
  // params.
  const ClipEffect one = transform({keys.front()}, bubble, hd, hd);
  EXPECT_EQ(one.name, "transform");
  EXPECT_TRUE(one.params.count("x") && one.params.count("y") && one.params.count("crop"));
  EXPECT_FALSE(one.keys);
  const ClipEffect many = transform(keys, bubble, hd, hd);
  EXPECT_FALSE(many.params.count("x"));
  ASSERT_TRUE(many.keys);
  EXPECT_EQ(many.keys->size(), 6u);
  for (const auto& [name, list] : *many.keys) {
    SCOPED_TRACE(name);
    // The lists run in step, with one keyframe in each for every crop key.
    EXPECT_EQ(list.size(), keys.size());
    EXPECT_EQ(list.front().ease, "smooth");
  }
  EXPECT_EQ(many.id.rfind("fx-", 0), 0u);
  // The prefix's three characters and 36 more.
  EXPECT_EQ(many.id.size(), 39u);
}

// Every number an effect carries is rounded to four places, the keyframes'
// times as well as their values.
TEST(LayoutGeometry, EffectNumbersAreRoundedToFourPlaces) {
  const Rect bubble = cameraRect(layout(L::Kind::screenAndYou), hd);
  // Two keys with different crops, so that both effects carry keyframes to look at.
  const std::vector<CropKey> keys = {{1.234567891, {0.1234567, 0.2, 0.2812, 0.5}},
                                     {3.987654321, {0.3333333, 0.2, 0.2812, 0.5}}};
  // Compares with a small tolerance because most four-place decimals have no exact binary form.
  const auto fourPlaces = [](double v) { return std::abs(v * 10000 - std::round(v * 10000)) < 1e-6; };
  for (const ClipEffect& effect : {transform(keys, bubble, hd, hd), placement(keys, bubble, hd, hd)}) {
    SCOPED_TRACE(effect.name);
    ASSERT_TRUE(effect.keys);
    for (const auto& [name, list] : *effect.keys) {
      SCOPED_TRACE(name);
      ASSERT_EQ(list.size(), 2u);
      EXPECT_DOUBLE_EQ(list[0].t, 1.2346);
      EXPECT_DOUBLE_EQ(list[1].t, 3.9877);
      for (const Keyframe& key : list) EXPECT_TRUE(fourPlaces(key.v)) << key.v;
    }
  }
}

TEST(LayoutGeometry, Cards) {
  FrameLayout bubble = layout(L::Kind::screenAndYou);
  bubble.edge = "#FFAA00";
  auto camera = card(bubble, ClipLayout::Role::camera);
  ASSERT_TRUE(camera);
  // edgeColor appears because edge was set above; the two other cards below don't have it.
  EXPECT_EQ(json::dump(encode(camera->params)), R"({"edge":0.35,"edgeColor":"#FFAA00","radius":0.5,"shadow":0.6})");
  // A screen that fills the frame gets no card, and neither does a camera alone.
  EXPECT_FALSE(card(bubble, ClipLayout::Role::screen));
  EXPECT_FALSE(card(layout(L::Kind::you), ClipLayout::Role::camera));
  auto framed =
      card(layout(L::Kind::screen, L::Corner::bottomRight, L::Size::medium, L::Shape::circle, L::Screen::framed),
           ClipLayout::Role::screen);
  ASSERT_TRUE(framed);
  EXPECT_EQ(json::dump(encode(framed->params)), R"({"background":"#16171A","edge":0.2,"radius":0.03,"shadow":0.55})");
  auto side = card(layout(L::Kind::sideBySide), ClipLayout::Role::camera);
  // The helper's default shape is circle, yet the radius is 0.06 and not 0.5: side by side, the
  // shape doesn't round the camera.
  EXPECT_EQ(json::dump(encode(side->params)), R"({"edge":0.2,"radius":0.06,"shadow":0.5})");
}

}  // namespace
