// Each look filter's GLSL recipe against a CPU reference on small pictures,
// and the constants of the recipes that move or cover the picture.

#include "media/looks/LookFilterPasses.hpp"
#include "media/looks/LookPipeline.hpp"
#include "media/render/gl/GLDevice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace korvessan {
namespace {

// Linear light to a Rec. 709 value: a straight line of slope 4.5 near black and a power curve
// above it. For example, 0.2 becomes about 0.434.
double to709(double l) {
  return l < 0.018 ? 4.5 * l : 1.099 * std::pow(l, 0.45) - 0.099;
}
// The inverse of to709. Its branch point is the other one seen through the straight part: 4.5 ×
// 0.018 = 0.081.
double from709(double v) {
  return v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1 / 0.45);
}

using RGB = std::array<double, 3>;

class LookFilterPassesTest : public ::testing::Test {
protected:
  // Pictures made by the fixture must hold W × H = 8 colours, because fromFloats gets only a
  // pointer and the dimensions and can't check the length.
  static constexpr int W = 4, H = 2;
  LookFilterPassesTest() : filters(W, H) {}
  // Opaque linear pixels, rows from the bottom.
  GLImage picture(const std::vector<RGB>& pixels) {
    std::vector<float> rgba;
    for (const RGB& p : pixels) rgba.insert(rgba.end(), {float(p[0]), float(p[1]), float(p[2]), 1.f});
    return GLImage::fromFloats(W, H, rgba.data());
  }
  // Runs one filter at frame index 0 over the whole picture and drops alpha. The result is linear,
  // as the input was.
  std::vector<RGB> graded(LookFilter filter, const std::vector<RGB>& pixels, double amount,
                          std::optional<std::string> option = std::nullopt) {
    std::vector<float> out =
        LookFilterPasses::apply(filters, filter, picture(pixels), amount, option, 0, Rect{0, 0, W, H}).floats();
    std::vector<RGB> rgb;
    for (size_t i = 0; i + 3 < out.size(); i += 4) rgb.push_back({out[i], out[i + 1], out[i + 2]});
    return rgb;
  }
  // The expected picture: `recipe` on each pixel's Rec. 709 values.
  static std::vector<RGB> in709(const std::vector<RGB>& pixels, const std::function<RGB(RGB)>& recipe) {
    std::vector<RGB> out;
    // The recipe works on encoded values, but graded returns linear ones, so each pixel is
    // converted there and back before the comparison.
    for (const RGB& p : pixels) {
      RGB v = recipe({to709(p[0]), to709(p[1]), to709(p[2])});
      out.push_back({from709(v[0]), from709(v[1]), from709(v[2])});
    }
    return out;
  }
  static void expectNear(const std::vector<RGB>& got, const std::vector<RGB>& want, double tolerance = 2e-3) {
    // A fatal check stops only this helper and not the calling test. It has to come first, since
    // the loop indexes both lists by the length of one.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[i][c], want[i][c], tolerance) << "pixel " << i << " channel " << c;
  }
  // Members are built in the order they are declared, so the device exists before filters is
  // constructed and outlives it on destruction. Keep this order.
  GLDevice device;
  Filters filters;
  const std::vector<RGB> colours{{0.8, 0.1, 0.05}, {0.02, 0.5, 0.9}, {0.3, 0.3, 0.3},  {1, 1, 1},
                                 {0, 0, 0},        {0.6, 0.4, 0.2},  {0.05, 0.9, 0.1}, {0.15, 0.1, 0.6}};
};

TEST_F(LookFilterPassesTest, ColourRecipesMatchTheirReferences) {
  for (double a : {0.0, 0.5, 1.0}) {
    SCOPED_TRACE(a);
    // The weights 0.5, 0.4 and 0.1 add up to 1, so greys keep their value at every amount.
    expectNear(graded(LookFilter::blackAndWhite, colours, a), in709(colours, [a](RGB v) {
                 double m = 0.5 * v[0] + 0.4 * v[1] + 0.1 * v[2];
                 return RGB{(1 - a) * v[0] + a * m, (1 - a) * v[1] + a * m, (1 - a) * v[2] + a * m};
               }));
    // Fade raises black and leaves white alone: at full amount 0 becomes 0.16 and 1 stays 1.
    expectNear(graded(LookFilter::fade, colours, a), in709(colours, [a](RGB v) {
                 double f = 0.16 * a;
                 return RGB{v[0] * (1 - f) + f, v[1] * (1 - f) + f, v[2] * (1 - f) + f};
               }));
  }
  // Split tone: warm-teal for every option but coolAmber; each tint through its mask.
  auto split = [](bool cool, double a) {
    // The capture is by value because the returned recipe runs after the outer call has ended,
    // when references to cool and a would dangle.
    return [=](RGB v) {
      RGB shadow = cool ? RGB{0.07 * a, 0.03 * a, -0.06 * a} : RGB{-0.07 * a, 0.015 * a, 0.06 * a};
      RGB high = cool ? RGB{-0.05 * a, 0, 0.07 * a} : RGB{0.07 * a, 0.02 * a, -0.06 * a};
      double y = std::clamp(0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2], 0.0, 1.0);
      // The shadow mask peaks at 0.2 and reaches zero at 0.6; the highlight mask starts at 0.4,
      // peaks at 0.8 and is back to zero at 1. At y = 0.5 both are 0.25, so the tints overlap
      // there, while pure black and pure white get none.
      double ms = y < 0.2 ? y / 0.2 : std::max(0.0, 1 - (y - 0.2) / 0.4);
      double mh = y <= 0.8 ? std::max(0.0, (y - 0.4) / 0.4) : (1 - y) / 0.2;
      RGB out;
      for (int c = 0; c < 3; ++c) {
        double first = v[c] + ms * shadow[c];
        out[c] = first + mh * high[c];
      }
      return out;
    };
  };
  // Curves are read at 65 points; the masks' corners fall between them.
  expectNear(graded(LookFilter::splitTone, colours, 1, "coolAmber"), in709(colours, split(true, 1)), 1e-2);
  // A missing option and an unknown one must both give the same result as "warmTeal", without an
  // error.
  for (std::optional<std::string> option :
       {std::optional<std::string>("warmTeal"), std::optional<std::string>(), std::optional<std::string>("sepia")}) {
    SCOPED_TRACE(option.value_or("none"));
    expectNear(graded(LookFilter::splitTone, colours, 1, option), in709(colours, split(false, 1)), 1e-2);
  }
}

TEST_F(LookFilterPassesTest, AmountZeroLeavesThePicture) {
  // Letterbox is left out because it draws its bars even at amount 0.
  for (LookFilter filter : {LookFilter::halation, LookFilter::bloom, LookFilter::soften, LookFilter::vignette,
                            LookFilter::grain, LookFilter::gateWeave, LookFilter::chromaticAberration}) {
    SCOPED_TRACE(std::string(LookFilters::stored(filter)));
    expectNear(graded(filter, colours, 0), colours);
  }
}

TEST_F(LookFilterPassesTest, LetterboxCoversTopAndBottomWhateverTheAmount) {
  struct Case {
    double width, height;
    const char* option;
    double bar;
  };
  // The bar is half of what the visible height leaves over: 1920 / 2.39 is about 803.3, and (1080
  // - 803.3) / 2 is about 138.3. A frame already wider than the ratio gets 0, not a negative bar.
  // "wide" and " 2.00" fall back to 2.39; had the leading space been accepted, the bar would be
  // 60.
  for (const Case& c : std::vector<Case>{{1920, 1080, "2.39", 138.3},
                                         {1920, 1080, "1.85", 21.1},
                                         {1080, 1080, "2.39", 314.1},
                                         {2560, 1000, "2.39", 0},
                                         {1920, 1080, "wide", 138.3},
                                         {1920, 1080, " 2.00", 138.3}}) {
    SCOPED_TRACE(std::string(c.option) + " " + std::to_string(c.width));
    EXPECT_NEAR(LookFilterPasses::letterboxBar(c.width, c.height, std::string(c.option)), c.bar, 0.05);
  }
  EXPECT_NEAR(LookFilterPasses::letterboxBar(1920, 1080, std::nullopt), 138.3, 0.05);

  Filters tall(4, 20);
  std::vector<float> grey(4 * 20 * 4, 0.5f);
  for (size_t i = 3; i < grey.size(); i += 4) grey[i] = 1;
  GLImage frame = GLImage::fromFloats(4, 20, grey.data());
  // 4 wide at 1.00 leaves no bar; at "0.5" it is 4 / 0.5 = 8 visible: bars of 6.
  std::vector<float> out = LookPipeline::filter(frame, tall, "filter.letterbox", 0, std::string("0.5"), 0).floats();
  // These are the outermost and innermost rows of both bars, and 6 and 13 are the first rows
  // inside them. The index is row × 4 pixels × 4 floats, the red of the row's first pixel.
  for (int row : {0, 5, 14, 19}) EXPECT_EQ(out[(row * 4) * 4], 0) << row;
  for (int row : {6, 13}) EXPECT_FLOAT_EQ(out[(row * 4) * 4], 0.5f) << row;
}

TEST_F(LookFilterPassesTest, GrainAndWeaveMoveByTheFrame) {
  EXPECT_EQ(LookFilterPasses::grainOffset(0), (std::pair<uint64_t, uint64_t>{3519, 2995}));
  // Negative indices are accepted and must also give a repeatable offset.
  EXPECT_EQ(LookFilterPasses::grainOffset(-7), LookFilterPasses::grainOffset(-7));
  EXPECT_NE(LookFilterPasses::grainOffset(1), LookFilterPasses::grainOffset(0));
  auto [dx, dy] = LookFilterPasses::gateWeave(0, 1, 1080);
  // The shift at index 0 isn't zero: it is about 0.23 across and 0.44 along the other axis, so
  // even that frame is moved.
  EXPECT_NEAR(dx, 0.4 * std::sin(1.3) * 0.6, 1e-12);
  EXPECT_NEAR(dy, (0.6 * std::sin(0.7) + 0.4 * std::sin(2.1)) * 0.6, 1e-12);

  // The same index gives the same grain; another index other grain.
  std::vector<RGB> mid(8, RGB{0.2, 0.2, 0.2});
  auto grained = [&](int64_t index) {
    return LookFilterPasses::apply(filters, LookFilter::grain, picture(mid), 1, "fine", index, Rect{0, 0, W, H})
        .floats();
  };
  EXPECT_EQ(grained(3), grained(3));
  EXPECT_NE(grained(3), grained(4));
  // Grain lifts or lowers mid-tones within its curve: t ± 0.64 t (1 − t).
  double t = to709(0.2);
  // With t about 0.434 the swing is 0.64 × 0.246, or about 0.157, so encoded values stay between
  // roughly 0.277 and 0.591. The bounds are converted to linear because the filter's output is.
  for (float v : grained(3)) {
    // Alpha can be told by its value alone, since the upper bound for a colour here is far below
    // 1.
    if (v == 1.0f) continue;  // alpha
    EXPECT_GE(v, from709(t - 0.64 * t * (1 - t)) - 1e-3);
    EXPECT_LE(v, from709(t + 0.64 * t * (1 - t)) + 1e-3);
  }
}

}  // namespace
}  // namespace korvessan
