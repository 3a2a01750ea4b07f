// The kit's OKLCH conversion: its edge cases, and every token against culori.
#include "app/kit/GateColorSpace.hpp"
#include "app/kit/GateTokens.hpp"
#include "core/support/ChildProcesses.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>
#include "core/json/Json.hpp"

#include <cmath>
#include <fstream>
#include <limits>

namespace korvessan::testing::gatecolorspacetests {

using namespace korvessan;
using korvessan::testing::TestFolder;

namespace {

// NaN fails every ordered comparison, so a clamp written with plain comparisons may let it
// through. The cases below pin a definite result for it instead.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A NaN channel in got fails here too, since a NaN difference is never within the tolerance. The
// checks don't stop the test, so one bad colour reports each channel that is off.
void expectNear(const GateSRGB& got, const GateSRGB& want, double within) {
  EXPECT_NEAR(got.red, want.red, within);
  EXPECT_NEAR(got.green, want.green, within);
  EXPECT_NEAR(got.blue, want.blue, within);
  EXPECT_NEAR(got.opacity, want.opacity, within);
}

TEST(GateColorSpace, EdgeCasesHold) {
  using GateColorSpace::sRGB;
  // Without chroma, each linear channel is the lightness cubed: 0.5 gives 0.125. The power branch
  // of the sRGB curve then turns that into about 0.3886.
  const double grey = 1.055 * std::pow(0.125, 1 / 2.4) - 0.055;  // 0.3886
  struct Case {
    const char* what;
    GateSRGB got;
    GateSRGB want;
  };
  // Where want is itself a conversion, the case shows only that two inputs agree; the literal
  // results pin the actual values. Hue wraps by whole turns (-90 + 360 = 270), while lightness,
  // chroma and opacity are held to 0 to 1.
  const std::vector<Case> cases = {
      {"black", sRGB(0, 0, 0, 1), {0, 0, 0, 1}},
      {"white", sRGB(1, 0, 0, 1), {1, 1, 1, 1}},
      {"grey at hue 0", sRGB(0.5, 0, 0, 1), {grey, grey, grey, 1}},
      {"grey at hue 123", sRGB(0.5, 0, 123, 1), {grey, grey, grey, 1}},
      {"grey at hue -400", sRGB(0.5, 0, -400, 1), {grey, grey, grey, 1}},
      {"outside sRGB: clipped per channel", sRGB(0.5, 0.4, 30, 1), {0.9929, 0, 0, 1}},
      {"hue 360 is hue 0", sRGB(0.7, 0.1, 360, 1), sRGB(0.7, 0.1, 0, 1)},
      {"hue -90 is hue 270", sRGB(0.7, 0.1, -90, 1), sRGB(0.7, 0.1, 270, 1)},
      {"NaN hue is hue 0", sRGB(0.7, 0.1, nan, 1), sRGB(0.7, 0.1, 0, 1)},
      {"infinite hue is hue 0", sRGB(0.7, 0.1, -inf, 1), sRGB(0.7, 0.1, 0, 1)},
      {"lightness above 1", sRGB(1.7, 0, 0, 1), sRGB(1, 0, 0, 1)},
      {"negative lightness", sRGB(-0.3, 0.1, 40, 1), sRGB(0, 0.1, 40, 1)},
      {"NaN lightness and chroma", sRGB(nan, nan, 40, 1), {0, 0, 0, 1}},
      {"chroma above 1", sRGB(0.6, 3, 140, 1), sRGB(0.6, 1, 140, 1)},
      {"opacity above 1", sRGB(0, 0, 0, 1.5), {0, 0, 0, 1}},
      {"negative opacity", sRGB(0, 0, 0, -0.2), {0, 0, 0, 0}},
      {"NaN opacity", sRGB(0, 0, 0, nan), {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectNear(c.got, c.want, 1e-4);
  }
  // Green and blue of the clipped red are exactly 0, not nearly.
  EXPECT_EQ(GateColorSpace::sRGB(0.5, 0.4, 30, 1).green, 0);
  EXPECT_EQ(GateColorSpace::sRGB(0.5, 0.4, 30, 1).blue, 0);
}

TEST(GateColorSpace, TheTokensKeepTheirShape) {
  int steel = 0, prism = 0;
  for (const auto& t : GateTokens::colours()) {
    steel += t.group == "steel";
    prism += t.group == "prismStops";
  }
  EXPECT_EQ(steel, 10);
  EXPECT_EQ(prism, 4);
  // A missing token records a failure and yields a default colour, so the remaining lookups still
  // run.
  auto find = [](const std::string& group, const std::string& name) {
    for (const auto& t : GateTokens::colours())
      if (t.group == group && t.name == name) return t.srgb();
    ADD_FAILURE() << group << "." << name;
    return GateSRGB{};
  };
  // Compared without a tolerance: a token that stands for a steel step must convert to exactly the
  // same channels.
  EXPECT_EQ(find("text", "primary"), find("steel", "9"));
  EXPECT_EQ(find("surface", "canvas"), (GateSRGB{0, 0, 0, 1}));
  EXPECT_EQ(find("surface", "panel"), find("steel", "3"));
  EXPECT_EQ(find("line", "subtle"), (GateSRGB{1, 1, 1, 0.08}));
}

TEST(GateColorSpace, EveryTokenAgreesWithCulori) {
  nlohmann::json input = nlohmann::json::array();
  // Filled in step with input, so oklch[i] names the token behind input[i]. The pointers are read
  // after the loop, so the table must outlive it.
  std::vector<const GateTokens::Colour*> oklch;
  for (const auto& t : GateTokens::colours()) {
    if (t.kind != GateTokens::Colour::Kind::oklch) continue;
    oklch.push_back(&t);
    input.push_back({t.lightness, t.chroma, t.hue, t.opacity});
  }
  // A few colours off the table, outside sRGB among them.
  const double extra[][4] = {{0.5, 0.4, 30, 1}, {0.5, 0, 200, 1}, {0.9, 0.3, 140, 0.5}, {0.05, 0.02, 300, 1}};
  // These go in after the tokens, so an index from oklch.size() on is an extra and is traced by
  // its numbers.
  for (const auto& e : extra) input.push_back({e[0], e[1], e[2], e[3]});
  TestFolder folder;
  // The temporary stream closes at the end of this statement, so the whole file is written before
  // node reads it.
  std::ofstream(folder / "in.json") << input.dump();
  ChildLaunch how;
  how.program = "node";
  how.arguments = {std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/culori-oklch.mjs", (folder / "in.json").string()};
  auto run = ChildProcesses::run(how);
  ASSERT_EQ(run.termination.status, 0) << run.errors;
  auto out = nlohmann::json::parse(run.output);
  // Results are matched by position alone, so the counts must agree before out[i] is read.
  ASSERT_EQ(out.size(), input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    auto in = input[i];
    SCOPED_TRACE(i < oklch.size() ? oklch[i]->group + "." + oklch[i]->name : in.dump());
    auto ours = GateColorSpace::sRGB(in[0], in[1], in[2], in[3]);
    // 2e-3 is about half of one 8-bit step (1/255 is about 0.0039).
    expectNear(ours, {out[i][0], out[i][1], out[i][2], out[i][3]}, 2e-3);
  }
}

}  // namespace

}  // namespace korvessan::testing::gatecolorspacetests
