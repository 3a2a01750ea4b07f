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

// A size-2 cube that inverts each channel.
const char* inverting = "TITLE \"negative\"\nLUT_3D_SIZE 2\n1 1 1\n0 1 1\n1 0 1\n0 0 1\n1 1 0\n0 1 0\n1 0 0\n0 0 0\n";

TEST(CubeLUT, SamplesWithinItsDomain) {
  CubeLUT lut = CubeLUT::parse(inverting);
  EXPECT_EQ(lut.title, "negative");
  EXPECT_EQ(lut.size, 2);
  EXPECT_EQ(lut.sample({0.25f, 0.5f, 1}), (CubeLUT::RGB{0.75f, 0.5f, 0}));
  EXPECT_EQ(lut.sample({-3, 7, 0}), (CubeLUT::RGB{1, 0, 1}));  // held within the domain

  CubeLUT wide = CubeLUT::parse("LUT_1D_SIZE 3\nDOMAIN_MAX 2 2 2\n0 0 0\n0.25 0.5 1\n1 1 1\n");
  EXPECT_EQ(wide.kind, CubeLUT::Kind::oneD);
  EXPECT_EQ(wide.sample({1, 1, 1}), (CubeLUT::RGB{0.25f, 0.5f, 1}));
  EXPECT_EQ(wide.sample({0.5f, 0.5f, 3}), (CubeLUT::RGB{0.125f, 0.25f, 1}));

  // Written and read back, it is the same table.
  CubeLUT again = CubeLUT::parse(wide.text());
  EXPECT_EQ(again.values, wide.values);
  EXPECT_EQ(again.domainMax, wide.domainMax);
  EXPECT_EQ(again.size, 3);
}

TEST(CubeLUT, RefusesTablesItCantUse) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"no size", "0 0 0\n1 1 1\n"},
      {"too few lines", "LUT_3D_SIZE 2\n0 0 0\n"},
      {"two numbers", "LUT_1D_SIZE 2\n0 0\n1 1 1\n"},
      {"size 1", "LUT_3D_SIZE 1\n0 0 0\n"},
      {"empty domain", "LUT_1D_SIZE 2\nDOMAIN_MAX 0 1 1\n0 0 0\n1 1 1\n"},
      {"size not a number", "LUT_3D_SIZE two\n"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    try {
      CubeLUT::parse(text);
      ADD_FAILURE() << "parsed";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "lut_invalid");
    }
  }
  TestFolder folder;
  std::ofstream(folder / "binary.cube", std::ios::binary) << std::string("LUT_1D_SIZE 2\n\0", 15);
  EXPECT_THROW(CubeLUT::load(folder / "binary.cube"), KorvessanError);
  EXPECT_THROW(CubeLUT::load(folder / "missing.cube"), KorvessanError);
}

TEST(LookPipeline, DrawsTheLookLUTAtItsStrength) {
  TestFolder folder;
  std::ofstream(folder / "negative.cube") << inverting;
  GLDevice device;
  Filters filters(2, 1);
  // Linear 0.2 and 1.0; the LUT works on Rec. 709 values.
  const float pixels[8] = {0.2f, 0.2f, 0.2f, 1, 1, 1, 1, 1};
  GLImage picture = GLImage::fromFloats(2, 1, pixels);
  auto to709 = [](double l) { return l < 0.018 ? 4.5 * l : 1.099 * std::pow(l, 0.45) - 0.099; };
  auto from709 = [](double v) { return v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1 / 0.45); };

  LookSettings look{"negative", (folder / "negative.cube").string(), 0.5, {}};
  std::vector<float> out = LookPipeline::apply(look, filters, picture, 0).floats();
  for (int i = 0; i < 2; ++i) {
    double in = pixels[i * 4];
    double expected = 0.5 * in + 0.5 * from709(1 - to709(in));
    EXPECT_NEAR(out[i * 4], expected, 1e-3);
    EXPECT_FLOAT_EQ(out[i * 4 + 3], 1);
  }

  // Nothing to draw, or a LUT that can't be read: the picture as it was.
  for (const LookSettings& plain :
       {LookSettings{"none", std::nullopt, 1, {}}, LookSettings{"lost", (folder / "lost.cube").string(), 1, {}}}) {
    SCOPED_TRACE(plain.name);
    EXPECT_EQ(LookPipeline::apply(plain, filters, picture, 0).floats(), picture.floats());
  }
  try {
    LookPipeline::apply(LookSettings{"Noir", std::nullopt, 1, {"grain"}}, filters, picture, 0);
    ADD_FAILURE() << "drawn";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "render_unavailable");
    EXPECT_NE(e.message().find("Noir"), std::string::npos);
  }
}

}  // namespace
}  // namespace korvessan
