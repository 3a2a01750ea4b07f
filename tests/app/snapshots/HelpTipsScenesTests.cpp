// Every help text of every scene shows: the pointer rests on each shown item
// whose tree entry carries a `help`, in the real application, and the tip
// that comes holds exactly that text.
#include "app/snapshots/SnapshotRunnerSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvessan::help_tips_scenes {
namespace {

using namespace testing;

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  Rect meet(const Rect& o) const {
    const double left = std::max(x, o.x), top = std::max(y, o.y);
    const double right = std::min(x + width, o.x + o.width), bottom = std::min(y + height, o.y + o.height);
    return {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
  }
};

Rect rectOf(const JSONValue& n) {
  return {n.value("x", 0.0), n.value("y", 0.0), n.value("width", 0.0), n.value("height", 0.0)};
}

struct Help {
  std::string text;
  bool seen;  // some of it inside the scene and every box that clips it
};

// The tree's shown items with a help text, in its order; at no opacity an
// item and all in it are not seen.
void helpsOf(const JSONValue& node, Rect seen, std::vector<Help>& out) {
  if (!node.value("visible", false) || node.value("opacity", 1.0) <= 0) return;
  const Rect box = rectOf(node);
  if (std::string help = node.value("help", ""); !help.empty()) out.push_back({help, !seen.meet(box).empty()});
  if (node.value("clip", false)) seen = seen.meet(box);
  if (auto children = node.find("children"); children != node.end())
    for (const JSONValue& child : *children) helpsOf(child, seen, out);
}

// The layers a scene may show over the rest, hiding the help texts under
// them from the pointer: the cover's chain of items names the layer, and the
// covered item stands outside it.
bool coveredByALayer(const std::string& by, const std::string& in) {
  for (const char* layer : {"#sheetLayer",        // a sheet, over the window
                            "#commandMenu",       // the command palette
                            "#shortcutsOverlay",  // the keyboard shortcuts
                            "#watchThrough",      // the screening, over the room
                            "#playChangesView",   // the reel of changes, over the cut room
                            "#editorStatusPopover", "PopupItem"})
    if (by.find(layer) != std::string::npos && in.find(layer) == std::string::npos) return true;
  return false;
}

TEST(HelpTipsScenes, EveryHelpTextOfEverySceneShowsAsATipUnderThePointer) {
  constexpr int shards = 4;
  SnapshotRun run;
  std::vector<std::future<ChildRun>> runs;
  for (int k = 1; k <= shards; ++k)
    runs.push_back(std::async(std::launch::async, [&run, k] {
      return run.app({"--snapshot-all", (run.folder / ("shard-" + std::to_string(k))).string()},
                     {{"KORVESSAN_SNAPSHOT_SHARD", std::to_string(k) + "/" + std::to_string(shards)},
                      {"KORVESSAN_SNAPSHOT_TREE", "beside"},
                      {"KORVESSAN_SNAPSHOT_HELP", "beside"}});
    }));
  for (auto& drawn : runs) {
    const ChildRun result = drawn.get();
    EXPECT_EQ(result.termination.status, 0) << result.errors;
  }
  std::vector<std::filesystem::path> trees;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(run.folder.path()))
    if (entry.path().extension() == ".json") trees.push_back(entry.path());
  std::sort(trees.begin(), trees.end(), [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
  ASSERT_GT(trees.size(), 100u);

  // Help texts that came with shared pieces and popovers, each seen shown
  // under the pointer in the scene that draws it.
  std::map<std::string, std::string> named = {
      {"Drop this note", "72-script-notes"},
      {"Claude Code didn’t answer within 45 seconds", "54c-settings-engines-sign-in-unchecked"},
      {"I’d pick this", "62-notes-spend"},
      {"Both cuts side by side, on one playhead", "33-history"},
      {"Copies words you can paste into Claude Code or Codex, followed by the notes you got.", "39-share"},
  };
  std::set<std::string> namedShown;
  std::size_t inTrees = 0, shown = 0, hidden = 0, covered = 0;
  for (const auto& tree : trees) {
    SCOPED_TRACE(tree.stem().string());
    const JSONValue root = json::parse(readText(tree));
    std::vector<Help> helps;
    helpsOf(root, rectOf(root), helps);
    auto sweepFile = tree;
    sweepFile.replace_extension(".help");
    ASSERT_TRUE(std::filesystem::exists(sweepFile));
    const JSONValue sweep = json::parse(readText(sweepFile));
    ASSERT_EQ(sweep.size(), helps.size()) << "the tree and the sweep list the same items";
    inTrees += helps.size();
    for (std::size_t i = 0; i < helps.size(); ++i) {
      const JSONValue& e = sweep[i];
      SCOPED_TRACE(helps[i].text);
      ASSERT_EQ(e.value("help", ""), helps[i].text);
      const std::string reason = e.value("reason", "");
      if (!helps[i].seen) {
        EXPECT_EQ(reason, "out of sight");
        ++hidden;
        continue;
      }
      if (reason == "covered" && coveredByALayer(e.value("by", ""), e.value("in", ""))) {
        ++covered;
        continue;
      }
      EXPECT_EQ(reason, "") << "covered by " << e.value("by", "");
      EXPECT_EQ(e.value("shown", ""), helps[i].text)
          << "at " << e.value("pointerX", 0.0) << "," << e.value("pointerY", 0.0);
      shown += e.value("shown", "") == helps[i].text;
      if (auto it = named.find(helps[i].text);
          it != named.end() && it->second == tree.stem().string() && e.value("shown", "") == helps[i].text)
        namedShown.insert(it->first);
    }
  }
  for (const auto& [text, scene] : named)
    EXPECT_TRUE(namedShown.count(text)) << "\"" << text << "\" never showed as a tip in " << scene;
  std::cout << "Help texts in the scenes' trees: " << inTrees << "; shown under the pointer: " << shown
            << "; out of sight: " << hidden << "; under a sheet, alert or popup: " << covered << std::endl;
  RecordProperty("helpTexts", int(inTrees));
  RecordProperty("shown", int(shown));
}

// A disabled control tells why it can't be pressed: the main button with
// rows still to picture, the Lock picture button with notes still open.
TEST(HelpTipsScenes, ADisabledButtonShowsWhyUnderThePointer) {
  struct Case {
    const char* scene;
    const char* button;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"71-script-drafting", "primaryButton", "5 rows have no picture yet"},
      {"35b-lock-picture-blocked", "lockPictureButton", ""},
  };
  SnapshotRun run;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    const auto sweepFile = run.folder / (std::string(c.scene) + ".help");
    const auto result = run.app({"--snapshot", c.scene, (run.folder / (std::string(c.scene) + ".png")).string()},
                                {{"KORVESSAN_SNAPSHOT_HELP", sweepFile.string()}});
    ASSERT_EQ(result.termination.status, 0) << result.errors;
    const JSONValue sweep = json::parse(readText(sweepFile));
    const JSONValue* button = nullptr;
    for (const JSONValue& e : sweep)
      if (e.value("objectName", "") == c.button) button = &e;
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->value("enabled", true));
    const std::string why = button->value("help", "");
    if (*c.why) {
      EXPECT_EQ(why, c.why);
    }
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(button->value("shown", ""), why);
  }
}

}  // namespace
}  // namespace korvessan::help_tips_scenes
