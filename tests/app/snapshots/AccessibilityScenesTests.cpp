// The names and hints the views give the accessibility tools, as the
// application's scenes carry them: a search field and a sort control by
// name, a list by its count, a lock tile's action, a beat line's hint and a
// link row's detail as its hint.
#include "app/snapshots/SnapshotRunnerSupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvessan::accessibility_scenes {
namespace {

using namespace testing;

TEST(AccessibilityScenes, ViewsNameAndHintTheirPartsAsTheDesktopReadsThem) {
  struct Case {
    const char* scene;
    const char* type;  // the item's type in the tree
    std::string name;  // its accessible name, or how it starts
    std::string hint;  // its accessible description, or how it starts
  };
  const std::vector<Case> cases = {
      {"02-films", "TextInput", "Search films", ""},
      {"02-films", "GateSegmented", "Sort", ""},
      {"02-films", "GridView", "Films, 4 items", ""},
      {"34-lock-scenes", "Item", "Scene 1, Cold open, ", "Unlock"},
      {"34-lock-scenes", "Item", "Scene 3, The ridge, ", "Lock"},
      // A writer's beat line, named by its own words.
      {"78-script-story", "Item", "Mara locks the studio at midnight.", "Shows the writer’s beat"},
      {"65-settings-styles", "SettingsLinkRow", "Desk Talk", "Quick explainers"},
  };
  SnapshotRun run;
  std::map<std::string, JSONValue> trees;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.name);
    if (!trees.count(c.scene)) trees[c.scene] = run.draw(c.scene).tree;
    const JSONValue* found = nullptr;
    each(trees[c.scene], [&](const JSONValue& n) {
      if (!found && n.value("type", "") == c.type && n.value("accessibleName", "").rfind(c.name, 0) == 0) found = &n;
    });
    ASSERT_TRUE(found);
    const std::string hint = found->value("accessibleDescription", "");
    if (c.hint.empty())
      EXPECT_EQ(hint, "");
    else
      EXPECT_EQ(hint.rfind(c.hint, 0), 0u) << hint;
  }
}

}  // namespace
}  // namespace korvessan::accessibility_scenes
