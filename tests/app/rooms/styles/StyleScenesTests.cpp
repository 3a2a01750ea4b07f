// The styles scenes drawn by the real executable, read back with ffprobe and
// through their item trees.

#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

#include <tuple>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

void collect(const JSONValue& node, const std::function<bool(const JSONValue&)>& keep,
             std::vector<const JSONValue*>& out) {
  if (!node.value("visible", false)) return;
  if (keep(node)) out.push_back(&node);
  if (node.contains("children"))
    for (const auto& child : node["children"]) collect(child, keep, out);
}

std::vector<const JSONValue*> visibleNamed(const JSONValue& tree, const std::string& name) {
  std::vector<const JSONValue*> out;
  collect(
      tree, [&](const JSONValue& n) { return n.value("objectName", "") == name; }, out);
  return out;
}

// The texts shown in the tree's order, Text items only.
std::vector<std::string> textsOf(const JSONValue& tree) {
  std::vector<const JSONValue*> found;
  collect(
      tree, [](const JSONValue& n) { return n.value("type", "") == "Text" && !n.value("text", "").empty(); }, found);
  std::vector<std::string> out;
  for (const auto* n : found) out.push_back(n->value("text", ""));
  return out;
}

bool shows(const JSONValue& tree, const std::string& text) {
  for (const auto& t : textsOf(tree))
    if (t == text) return true;
  return false;
}

struct Drawn {
  std::string size;
  JSONValue tree;
};

Drawn draw(const SnapshotRun& run, const std::string& scene) {
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  if (result.termination.status != 0) return {};
  return {probeSize(png), json::parse(readText(tree))};
}

TEST(StyleScenes, KeepingASuggestedRuleInEveryFilm) {
  SnapshotRun run;
  const Drawn drawn = draw(run, "keep-rule");
  EXPECT_EQ(drawn.size, "380x260");
  const JSONValue& root = drawn.tree;
  EXPECT_TRUE(shows(root, "Keep as a rule"));
  const auto field = visibleNamed(root, "keepRuleText");
  ASSERT_EQ(field.size(), 1u);
  EXPECT_EQ(field[0]->value("text", ""), "Text never covers my face.");
  // The answer asked for the house style: "Every film" is the one chosen.
  std::vector<std::pair<std::string, bool>> segments;
  for (const auto* choice : visibleNamed(root, "keepRuleStyle")) {
    std::vector<const JSONValue*> found;
    collect(
        *choice, [](const JSONValue& n) { return n.contains("selected") && n.value("type", "") != "Text"; }, found);
    for (const auto* segment : found) {
      const auto words = textsOf(*segment);
      segments.emplace_back(words.empty() ? "" : words.front(), segment->value("selected", false));
    }
  }
  EXPECT_EQ(segments,
            (std::vector<std::pair<std::string, bool>>{{"Desk + Screen films", false}, {"Every film", true}}));
  const auto explanation = visibleNamed(root, "keepRuleExplanation");
  ASSERT_EQ(explanation.size(), 1u);
  EXPECT_EQ(explanation[0]->value("text", ""),
            "It goes into your house style. Every film follows it, unless its style says otherwise.");
  const auto keep = visibleNamed(root, "keepRuleKeep");
  ASSERT_EQ(keep.size(), 1u);
  EXPECT_EQ(keep[0]->value("opacity", 0.0), 1.0) << "the suggested words can be kept";
}

TEST(StyleScenes, AStyleFromALinkAndAFile) {
  SnapshotRun run;
  const Drawn drawn = draw(run, "style-from-video");
  EXPECT_EQ(drawn.size, "540x470");
  const JSONValue& root = drawn.tree;
  const auto label = visibleNamed(root, "videosLabel");
  ASSERT_EQ(label.size(), 1u);
  EXPECT_EQ(label[0]->value("text", ""), "The videos");
  const auto links = visibleNamed(root, "linkInput");
  ASSERT_EQ(links.size(), 1u);
  const auto files = visibleNamed(root, "fileName");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]->value("text", ""), "Their best one.mp4");
  EXPECT_EQ(visibleNamed(root, "removeVideo").size(), 2u);
  const auto add = visibleNamed(root, "addVideo");
  ASSERT_EQ(add.size(), 1u);
  EXPECT_EQ(add[0]->value("text", ""), "Add Another Video");
  const auto ask = visibleNamed(root, "askField");
  ASSERT_EQ(ask.size(), 1u);
  EXPECT_EQ(ask[0]->value("text", ""),
            "How fast it moves, the yellow captions three words at a time, the punch-in on every joke.");
  const auto make = visibleNamed(root, "makeStyle");
  ASSERT_EQ(make.size(), 1u);
  EXPECT_EQ(make[0]->value("text", ""), "Make Style");
  EXPECT_EQ(make[0]->value("opacity", 0.0), 1.0) << "a link and a file make a style";
}

TEST(StyleScenes, TheBriefsListWithDeskTalkChosen) {
  SnapshotRun run;
  const Drawn drawn = draw(run, "66-brief-style-list");
  EXPECT_EQ(drawn.size, "460x420");
  const JSONValue& root = drawn.tree;
  struct Row {
    std::string title;
    bool checked;
    bool highlighted;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows;
  for (const auto* row : visibleNamed(root, "styleRow")) {
    const auto words = textsOf(*row);
    // The check mark fades in and out rather than leaving the row.
    const auto check = visibleNamed(*row, "styleCheck");
    rows.push_back({words.empty() ? "" : words.front(), check.size() == 1 && check[0]->value("opacity", 0.0) == 1.0,
                    row->value("color", "") != "#00000000"});
  }
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows, (std::vector<Row>{{"None", false, false},
                                    {"Desk + Screen", false, false},
                                    {"Desk Talk", true, true},
                                    {"Long Walk", false, false}}));
  EXPECT_TRUE(shows(root, "3 graphics · 1 transition · 2 sounds · a look"));
}

TEST(StyleScenes, TheCutRoomAfterARuleWasSuggested) {
  SnapshotRun run;
  const Drawn drawn = draw(run, "changes-keep-rule");
  EXPECT_EQ(drawn.size, "1440x900");
  // Note 1's answer is accepted; the rest still to look at.
  const auto count = visibleNamed(drawn.tree, "answeredCount");
  ASSERT_EQ(count.size(), 1u);
  EXPECT_EQ(count[0]->value("text", ""), "6 to look at \u00B7 1 done");
}

// Scenes whose views are still to come draw at their sizes and say so.
TEST(StyleScenes, LaterViewsHoldTheirPlaceAtTheirSizes) {
  SnapshotRun run;
  const std::vector<std::tuple<std::string, std::string, std::string>> scenes{
      {"65-settings-styles", "940x789", "The Styles settings"},
      {"style-edit", "940x1480", "The style page"},
      {"style-house", "940x640", "The style page"},
      {"style-learned", "940x1500", "The style page"},
      {"style-new", "640x560", "The new style sheet"},
  };
  for (const auto& [scene, size, what] : scenes) {
    const Drawn drawn = draw(run, scene);
    EXPECT_EQ(drawn.size, size) << scene;
    const auto line = visibleNamed(drawn.tree, "unbuiltText");
    ASSERT_EQ(line.size(), 1u) << scene;
    EXPECT_EQ(line[0]->value("text", ""), what + " isn\u2019t in this copy of Korvessan yet.") << scene;
  }
}

}  // namespace
