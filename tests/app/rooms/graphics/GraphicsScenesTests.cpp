// The graphics scene drawn by the real executable, read back with ffprobe and
// through its item tree.

#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing::graphicsscenestests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Walks depth first and returns pointers into the given tree, so the tree must outlive the result.
// A hidden node ends the walk for its whole branch, and a node without a "visible" entry counts as
// hidden. A match does not stop the descent, so nested items of the same name are returned too.
std::vector<const JSONValue*> visibleNamed(const JSONValue& tree, const std::string& name) {
  std::vector<const JSONValue*> out;
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& node) {
    if (!node.value("visible", false)) return;
    if (node.value("objectName", "") == name) out.push_back(&node);
    if (node.contains("children"))
      for (const auto& child : node["children"]) walk(child);
  };
  walk(tree);
  return out;
}

// Prunes hidden branches the same way, but copies the strings out. A node whose "text" is not a
// string is passed over, while its children are still read.
std::vector<std::string> visibleTexts(const JSONValue& tree) {
  std::vector<std::string> out;
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& node) {
    if (!node.value("visible", false)) return;
    if (node.contains("text") && node["text"].is_string()) out.push_back(node["text"].get<std::string>());
    if (node.contains("children"))
      for (const auto& child : node["children"]) walk(child);
  };
  walk(tree);
  return out;
}

bool has(const std::vector<std::string>& all, const std::string& text) {
  return std::find(all.begin(), all.end(), text) != all.end();
}

}  // namespace

TEST(GraphicsScenes, TheDirectorRewordsTheTitleOverTheColdOpen) {
  SnapshotRun run;
  const std::string scene = "64-changes-graphic";
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  // The picture's path goes in as an argument and the item tree's path through the environment.
  // The exit status is asserted before either file is read, because a failed run may leave nothing
  // to parse.
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), "1440x900");
  const JSONValue root = json::parse(readText(tree));

  const auto stages = visibleNamed(root, "graphicAnswerStage");
  // Each size is asserted before its first element is used, since an empty result would make the
  // index invalid. The later lookups start from this stage or its popover, so items of the same
  // name elsewhere in the window cannot satisfy them.
  ASSERT_EQ(stages.size(), 1u);
  const auto popovers = visibleNamed(*stages[0], "wordsPopover");
  ASSERT_EQ(popovers.size(), 1u);
  const auto inputs = visibleNamed(*popovers[0], "wordInput");
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0]->value("text", ""), "Two years, alone.");
  const auto counters = visibleNamed(*popovers[0], "wordCounter");
  ASSERT_EQ(counters.size(), 1u);
  // The counter follows the typed text, punctuation and spaces included: "Two years, alone." is 17
  // characters.
  EXPECT_EQ(counters[0]->value("text", ""), "17 / 40");
  const auto texts = visibleTexts(*stages[0]);
  for (const char* expected :
       {"Change Words", "Cancel", "Not quite", "Words", "Accept", "The editor won’t change these unless a note asks."})
    EXPECT_TRUE(has(texts, expected)) << expected << " in " << ::testing::PrintToString(texts);
  // The picture shows the words the graphic has, not those being typed.
  const auto word = visibleNamed(*stages[0], "graphicPreviewWord");
  ASSERT_EQ(word.size(), 1u);
  EXPECT_EQ(word[0]->value("text", ""), "Two years.");
  const auto words = visibleNamed(*stages[0], "wordsButton");
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0]->value("help", ""), "Change the words of the title");
  const auto quote = visibleNamed(*stages[0], "graphicQuote");
  ASSERT_EQ(quote.size(), 1u);
  EXPECT_EQ(quote[0]->value("text", ""),
            "Note 8 · Story. “Put a title over the cold open: two years.” Added a title over the street wide: “Two "
            "years.” In at 00:02, out at 00:06.");
}

}  // namespace korvessan::testing::graphicsscenestests
