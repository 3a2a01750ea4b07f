// The Engines settings scene drawn by the real executable, read back with
// ffprobe and through its item tree: the services groups with their sample
// values.

#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

void walkVisible(const JSONValue& node, const std::function<void(const JSONValue&)>& each) {
  if (!node.value("visible", false)) return;
  each(node);
  if (node.contains("children"))
    for (const auto& child : node["children"]) walkVisible(child, each);
}

std::vector<std::string> visibleTexts(const JSONValue& tree) {
  std::vector<std::string> out;
  walkVisible(tree, [&](const JSONValue& node) {
    if (node.contains("text") && node["text"].is_string()) out.push_back(node["text"].get<std::string>());
  });
  return out;
}

std::vector<std::string> namedTexts(const JSONValue& tree, const std::string& name) {
  std::vector<std::string> out;
  walkVisible(tree, [&](const JSONValue& node) {
    if (node.value("objectName", "") == name && node.contains("text")) out.push_back(node["text"].get<std::string>());
  });
  return out;
}

int countNamed(const JSONValue& tree, const std::string& name) {
  int n = 0;
  walkVisible(tree, [&](const JSONValue& node) { n += node.value("objectName", "") == name; });
  return n;
}

TEST(SettingsScenes, TheServicesGroupsWithTheirSampleValues) {
  SnapshotRun run;
  const std::string scene = "54-settings-engines";
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), "940x1651");
  const JSONValue root = json::parse(readText(tree));
  const auto texts = visibleTexts(root);
  for (const char* expected :
       {"OpenRouter", "Music, voice, sound effects, shots and stills", "$37.20 left", "Ready", "Spending",
        "Ask before spending more than",
        "The editor prices each turnover’s plan first, and asks only when it goes over.", "$5.00 per turnover",
        "Stop for the month at", "$50.00", "Spent this month", "$12.80 of $50.00",
        "Check each version’s terms on OpenRouter before you release a film. Some don’t cover film or TV.",
        "Your key is kept in this computer’s keyring, and the editor never sees it. Korvessan makes every request and "
        "picks the version for each from what it needs and the film’s speed and quality. Frames of your takes are "
        "sent to OpenRouter, so they leave this computer. Slow motion and sharpening happen on this computer and cost "
        "nothing."})
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end())
        << expected << " in " << ::testing::PrintToString(texts);
  EXPECT_EQ(namedTexts(root, "legendLabel"), (std::vector<std::string>{"Music", "New shots", "Looking at footage"}));
  EXPECT_EQ(namedTexts(root, "legendMoney"), (std::vector<std::string>{"$0.36", "$12.40", "$0.04"}));
  EXPECT_EQ(countNamed(root, "spendSegment"), 3);
  // The preview touches no key: no editor, no spinner, no add button.
  EXPECT_EQ(countNamed(root, "keyEditor"), 0);
  EXPECT_EQ(countNamed(root, "addKey"), 0);
  EXPECT_EQ(countNamed(root, "keySpinner"), 0);
}

}  // namespace
