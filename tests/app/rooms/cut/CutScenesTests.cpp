// The cut room in the film window, drawn by the real executable and read
// back with ffprobe and through its item tree.
#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing::cutscenestests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

JSONValue drawn(SnapshotRun& run, const std::string& scene) {
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), "1440x900") << scene;
  return json::parse(readText(tree));
}

double num(const JSONValue& node, const char* key) {
  return node.value(key, -1.0);
}

}  // namespace

TEST(CutScenes, TheTallCutStandsNineBySixteenInTheCutRoom) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "17-tall-cut");

  // The room: the stage, the 380-point side with its leading hairline, the slots.
  const auto& room = named(tree, "cutRoom");
  EXPECT_TRUE(room.value("visible", false));
  EXPECT_EQ(num(room, "y"), 52);
  const auto& side = named(tree, "cutSide");
  EXPECT_EQ(num(side, "width"), 380);
  EXPECT_EQ(num(side, "x"), 1440 - 380);
  EXPECT_EQ(num(side, "height"), 900 - 52);
  int lines = 0;
  each(side, [&](const JSONValue& n) {
    if (n.value("objectName", "") != "hairlineLeading" || !n.value("visible", false)) return;
    ++lines;
    EXPECT_EQ(num(n, "x"), 1440 - 380);
    EXPECT_EQ(num(n, "width"), 1);
    EXPECT_EQ(num(n, "height"), 900 - 52);
  });
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(find(side, "notesSheet"));
  EXPECT_EQ(num(named(tree, "cutStageArea"), "width"), 1440 - 380);
  EXPECT_TRUE(find(tree, "regionSlot"));
  EXPECT_FALSE(named(tree, "reelLayer").value("visible", true));
  // The accept-all question is the window's one alert, never one of the room's own.
  EXPECT_FALSE(find(tree, "acceptAllAlert"));

  // The picture stands 9:16 and the shape tag says so.
  const auto& picture = named(tree, "picture");
  ASSERT_GT(num(picture, "height"), 0);
  EXPECT_NEAR(num(picture, "width") / num(picture, "height"), 9.0 / 16.0, 0.01);
  const auto& tag = named(tree, "shapeTag");
  EXPECT_TRUE(tag.value("visible", false));
  EXPECT_EQ(tag.value("help", ""), "The cut is 9:16, 1080 × 1920. Black inside the line is in the picture.");
  // The region slot lies over the picture.
  const auto& region = named(tree, "regionSlot");
  EXPECT_EQ(num(region, "x"), num(picture, "x"));
  EXPECT_EQ(num(region, "width"), num(picture, "width"));
}

}  // namespace korvessan::testing::cutscenestests
