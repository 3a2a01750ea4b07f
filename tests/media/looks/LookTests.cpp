#include "core/KorvessanError.hpp"
#include "media/looks/CubeLUT.hpp"
#include "media/looks/LookPipeline.hpp"
#include "media/render/gl/GLDevice.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace korvessan {
namespace {

using korvessan::testing::TestFolder;

// A 17-point cube that inverts each channel.
std::string inverting() {
  return CubeLUT::make(17, CubeLUT::Kind::threeD, "negative",
                       [](const CubeLUT::RGB& c) {
                         return CubeLUT::RGB{1 - c[0], 1 - c[1], 1 - c[2]};
                       })
      .text();
}

TEST(LookPipeline, DrawsTheLookLUTAtItsStrength) {
  TestFolder folder;
  std::ofstream(folder / "negative.cube") << inverting();
  GLDevice device;
  Filters filters(2, 1);
  // Linear 0.2 and 1.0; the LUT works on Rec. 709 values.
  const float pixels[8] = {0.2f, 0.2f, 0.2f, 1, 1, 1, 1, 1};
  GLImage picture = GLImage::fromFloats(2, 1, pixels);
  auto to709 = [](double l) { return l < 0.018 ? 4.5 * l : 1.099 * std::pow(l, 0.45) - 0.099; };
  auto from709 = [](double v) { return v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1 / 0.45); };

  LookSettings look{"negative", (folder / "negative.cube").string(), 0.5, {}, {}, "you", std::nullopt};
  std::vector<float> out = LookPipeline::apply(look, filters, picture, 0).floats();
  for (int i = 0; i < 2; ++i) {
    double in = pixels[i * 4];
    double expected = 0.5 * in + 0.5 * from709(1 - to709(in));
    EXPECT_NEAR(out[i * 4], expected, 1e-3);
    EXPECT_FLOAT_EQ(out[i * 4 + 3], 1);
  }

  // Nothing to draw, or a LUT that can't be read: the picture as it was.
  for (const LookSettings& plain : {LookSettings{"none", std::nullopt, 1, {}, {}, "you", {}},
                                    LookSettings{"lost", (folder / "lost.cube").string(), 1, {}, {}, "you", {}}}) {
    SCOPED_TRACE(plain.name);
    EXPECT_EQ(LookPipeline::apply(plain, filters, picture, 0).floats(), picture.floats());
  }
  // A LUT that can't be read, with black and white: the filters alone grade it.
  LookSettings lostGrey{"lost", (folder / "lost.cube").string(), 1, {{"blackAndWhite", 1}}, {}, "you", {}};
  std::vector<float> grey = LookPipeline::apply(lostGrey, filters, picture, 0).floats();
  EXPECT_NEAR(grey[0], grey[1], 1e-3);
  EXPECT_NEAR(grey[0], 0.2, 2e-3);  // a grey pixel stays itself
}

}  // namespace
}  // namespace korvessan
