// The status popover's scene drawn by the real executable, read back with
// ffprobe and through its item tree.

#include "app/fixtures/SampleFilm.hpp"
#include "app/kit/GateTokens.hpp"
#include "app/models/FilmModel.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "app/snapshots/SystemFixtures.hpp"
#include "core/json/Json.hpp"

#include <QColor>

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Runs the app to draw the popover scene as a PNG and a JSON item tree, then checks what a reader
// would see in that tree. The helpers share this depth-first walk, which visits a parent before
// its children and drops a hidden item with its whole subtree; an item without a "visible" key
// counts as hidden. Lookups return pointers into the parsed tree, so that tree must outlive them.
// The second test also builds the same scene in its own process, to check a date in the film's
// model.
void walkVisible(const JSONValue& node, const std::function<void(const JSONValue&)>& visit) {
  if (!node.value("visible", false)) return;
  visit(node);
  if (node.contains("children"))
    for (const auto& child : node["children"]) walkVisible(child, visit);
}

// Returns null when no shown item has the name, so callers assert before dereferencing.
const JSONValue* visibleNamed(const JSONValue& tree, const std::string& name) {
  const JSONValue* found = nullptr;
  walkVisible(tree, [&](const JSONValue& node) {
    // The walk can't stop early, so the test on found keeps the first match in tree order and
    // ignores later ones.
    if (!found && node.value("objectName", "") == name) found = &node;
  });
  return found;
}

std::vector<std::string> visibleTexts(const JSONValue& tree) {
  std::vector<std::string> out;
  walkVisible(tree, [&](const JSONValue& node) {
    // Repeated texts are kept, in tree order.
    if (node.contains("text") && node["text"].is_string()) out.push_back(node["text"].get<std::string>());
  });
  return out;
}

TEST(SystemScenes, TheStatusPopoverShowsFreedomSpeedRecentAndTheFooter) {
  SnapshotRun run;
  auto tree = run.folder / "41-agent-popover.json";
  auto png = run.folder / "41-agent-popover.png";
  auto result = run.app({"--snapshot", "41-agent-popover", png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), "1440x900");
  const JSONValue drawn = json::parse(readText(tree));

  const JSONValue* chrome = visibleNamed(drawn, "popoverChrome");
  ASSERT_TRUE(chrome);
  EXPECT_EQ((*chrome)["x"].get<double>(), 954);
  EXPECT_EQ((*chrome)["y"].get<double>(), 46);
  // The pointer's tip stands on the card's top edge, 92 in from its right,
  // under the titlebar's pill it hangs from.
  const JSONValue* pointer = visibleNamed(*chrome, "pointer");
  const JSONValue* pill = visibleNamed(drawn, "editorPillButton");
  ASSERT_TRUE(pointer && pill);
  // The pointer is found inside the chrome, yet its x is compared with the chrome's own, so the
  // tree's positions share one space and aren't relative to the parent. With the card at 954, a
  // width of 360 would put the tip at 954 + 360 - 92 = 1222.
  const double tipX = (*pointer)["x"].get<double>() + (*pointer)["width"].get<double>() / 2;
  EXPECT_NEAR(tipX, (*chrome)["x"].get<double>() + (*chrome)["width"].get<double>() - 92, 0.5);
  EXPECT_NEAR((*pointer)["y"].get<double>() + (*pointer)["height"].get<double>() / 2, 46, 0.5);
  EXPECT_GT(tipX, (*pill)["x"].get<double>());
  EXPECT_LT(tipX, (*pill)["x"].get<double>() + (*pill)["width"].get<double>());
  const JSONValue* page = visibleNamed(*chrome, "editorIdlePage");
  ASSERT_TRUE(page);
  EXPECT_EQ((*page)["width"].get<double>(), 360);

  // Taken from the page alone, so the same words elsewhere in the window can't satisfy the checks
  // below; has matches whole strings, not parts.
  const auto texts = visibleTexts(*page);
  const auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  for (const char* expected : {"How much freedom", "Do what I wrote", "Read between the lines", "Take a pass",
                               "Speed and quality", "Pause editor", "Editor settings…"}) {
    SCOPED_TRACE(expected);
    EXPECT_TRUE(has(expected)) << ::testing::PrintToString(texts);
  }
  // The approved read-back came after Cut 3, which came after Cut 2; the
  // assembly is the fourth and does not show.
  std::vector<std::string> recent;
  walkVisible(*page, [&](const JSONValue& node) {
    if (node.value("objectName", "") == "recentSentence") recent.push_back(node["text"].get<std::string>());
  });
  // Stops the test here on a wrong count, since the indexing below would read past the end.
  ASSERT_EQ(recent.size(), 3u) << ::testing::PrintToString(texts);
  EXPECT_EQ(recent[0], "Read back 5 notes. You approved all of them.");
  EXPECT_EQ(recent[1], "Cut 3 is ready.");
  EXPECT_EQ(recent[2], "Cut 2 is ready.");
  // Each row is read as its sentence and its time, a space between.
  walkVisible(*page, [&](const JSONValue& node) {
    // rfind from position 0 can only match at the start, so this is a prefix test; the return
    // skips this item, and its children are still visited.
    if (node.value("objectName", "").rfind("recent-", 0) != 0) return;
    const std::string name = node.value("accessibleName", "");
    SCOPED_TRACE(name);
    EXPECT_EQ(name.find("  "), std::string::npos);
    EXPECT_NE(name.back(), ' ');
    // The trailing space after "ready." together with the check on the last character means
    // something must follow the sentence.
    EXPECT_TRUE(name.rfind("Read back 5 notes.", 0) == 0 || name.rfind("Cut 3 is ready. ", 0) == 0 ||
                name.rfind("Cut 2 is ready. ", 0) == 0);
  });
  EXPECT_TRUE(has("Recent"));
  // Nothing is being cut, so no lock notes.
  EXPECT_FALSE(has("Applies from the next turnover."));
  // Matched whole, curly apostrophe included, so it must be kept in step with the app's wording.
  EXPECT_FALSE(has("Change it once the editor finishes what it’s doing."));
}

// The pill the popover hangs from is drawn open, in the pressed capsule's
// hover fill; and the scene's dailies were last logged on 20 October.
TEST(SystemScenes, ThePopoversPillIsDrawnOpenOverDailiesLoggedOnTheTwentieth) {
  SnapshotRun run;
  auto tree = run.folder / "41-agent-popover.json";
  auto png = run.folder / "41-agent-popover.png";
  auto result = run.app({"--snapshot", "41-agent-popover", png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  const JSONValue drawn = json::parse(readText(tree));
  const JSONValue* pill = visibleNamed(drawn, "editorPillButton");
  ASSERT_TRUE(pill);
  const JSONValue* capsule = visibleNamed(*pill, "capsule");
  ASSERT_TRUE(capsule);
  EXPECT_EQ(capsule->value("kind", ""), "strongPressed");
  std::string hover;
  for (const auto& t : GateTokens::colours())
    if (t.group == "surface" && t.name == "hover") {
      const GateSRGB c = t.srgb();
      // HexArgb puts alpha first, the form the tree's colour is compared in: black at half opacity
      // gives "#80000000".
      hover = QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity))
                  .name(QColor::HexArgb)
                  .toStdString();
    }
  EXPECT_EQ(capsule->value("color", ""), hover);

  const SnapshotScene scene = SystemFixtures::frames().at("41-agent-popover")();
  ASSERT_FALSE(scene.models.empty());
  // The film must be the scene's first model, as the cast gives null for another type. The pointer
  // is borrowed and lasts only as long as scene.
  auto* film = dynamic_cast<FilmModel*>(scene.models.front().get());
  ASSERT_TRUE(film);
  EXPECT_EQ(film->dailies().updatedAt, std::optional<double>(SampleFilm::localTime(2026, 10, 20, 10, 4)));
}

}  // namespace
