// The brand mark, the brand typeface's static instances and those made as asked.
#include "app/kit/BrandAssets.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

TEST(BrandAssets, TheFontFunctionClampsAndTakesTheNearestInstance) {
  const auto installed = BrandAssets::installedInstances();
  EXPECT_EQ(installed, BrandAssets::instances());
  struct Case {
    double width, weight;
    double clampedWidth, clampedWeight;
    BrandAssets::Instance nearest;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Finite values are clamped, so 200 × 50 becomes 125 × 100, while NaN and either infinity become
  // width 125 or weight 800. Width counts before weight: 100 × 800 takes {100, 700}, although
  // {120, 800} has the very weight asked for.
  const std::vector<Case> cases = {
      {200, 50, 125, 100, {125, 800}},   {nan, 700, 125, 700, {125, 800}},  {100, inf, 100, 800, {100, 700}},
      {100, -inf, 100, 800, {100, 700}}, {10, 2000, 62, 900, {100, 700}},   {112, 700, 112, 700, {112, 700}},
      {121, 800, 121, 800, {120, 800}},  {-inf, 700, 125, 700, {125, 800}}, {inf, 700, 125, 700, {125, 800}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.weight));
    auto got = BrandAssets::choose(c.width, c.weight, installed);
    EXPECT_EQ(got.width, c.clampedWidth);
    EXPECT_EQ(got.weight, c.clampedWeight);
    // An ASSERT, since the next line dereferences the optional. The call with an empty list below
    // is the case that leaves it unset.
    ASSERT_TRUE(got.instance);
    EXPECT_EQ(*got.instance, c.nearest);
  }
  EXPECT_FALSE(BrandAssets::choose(120, 800, {}).instance);
  EXPECT_FALSE(BrandAssets::mark().isNull());
}

TEST(BrandAssets, TheInstancesAskedForLoadInTheRealApplication) {
  SnapshotRun run;
  auto tree = run.folder / "tree.json";
  auto result = run.app({"--snapshot", "kit-tokens", "t.png"}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  // Checked before the tree is read, so a failed start is reported with the application's own
  // errors and not as a missing family.
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  auto text = readText(tree);
  for (const auto& i : BrandAssets::instances()) {
    // Each made from the variable font at its own width and weight.
    std::string family = "Archivo Instance " + std::to_string(i.width) + " " + std::to_string(i.weight);
    SCOPED_TRACE(family);
    // The closing quote is part of the search, so a longer family name that merely begins the same
    // way doesn't match.
    EXPECT_NE(text.find("\"fontResolvedFamily\": \"" + family + "\""), std::string::npos);
  }
}

}  // namespace
