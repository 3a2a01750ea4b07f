// The palette's and the shortcuts overlay's scenes, drawn by the real
// application: the picture's size (ffprobe) and what the item tree holds.

#include "app/snapshots/SnapshotRunnerSupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvessan {
namespace {

using namespace testing;

// Runs the application as a separate process that writes a picture and, at the path given in the
// environment, its item tree as JSON. A wrong exit status or size is recorded without stopping,
// and the application's error text is attached to explain it.
JSONValue draw(SnapshotRun& run, const std::string& scene) {
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), "1440x900") << scene;
  return JSONValue::parse(readText(tree));
}

// The results point into the given tree, so the tree must stay alive and unchanged while they are
// used. An item without a visible property counts as hidden.
std::vector<const JSONValue*> visible(const JSONValue& tree, const std::string& objectName) {
  std::vector<const JSONValue*> out;
  each(tree, [&](const JSONValue& n) {
    if (n.value("objectName", "") == objectName && n.value("visible", false)) out.push_back(&n);
  });
  return out;
}

// Collects the drawn text in tree order, so the first element can serve as a row's label and the
// pieces can be joined into one sentence.
std::vector<std::string> texts(const JSONValue& node) {
  std::vector<std::string> out;
  each(node, [&](const JSONValue& n) {
    // Leaves only: a key cap holds its text and draws it again in a child.
    if (n.value("visible", false) && !n.contains("children") && n.contains("text") && n["text"].is_string())
      out.push_back(n["text"]);
  });
  return out;
}

// Adds no separator: the spaces in an expected string must come from the drawn pieces themselves.
// This way a title split into several runs compares as one.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += p;
  return out;
}

// The scene opens with "lock" already typed, so one drawing shows the ranking, the titles, the key
// caps and the grouping.
TEST(CommandScenes, ThePaletteSearchingForLock) {
  SnapshotRun run;
  const JSONValue tree = draw(run, "49-command");
  EXPECT_EQ(named(tree, "commandField").value("text", ""), "lock");
  EXPECT_EQ(named(named(tree, "commandContext"), "outlineChipText").value("text", ""), "Cut · Cut 3");

  const auto rows = visible(tree, "commandRow");
  // Stops here when no row was drawn, because the next line takes the first one.
  ASSERT_FALSE(rows.empty());
  const JSONValue& first = *rows.front();
  EXPECT_EQ(first.value("title", ""), "Lock scene");
  EXPECT_TRUE(first.value("selected", false));
  EXPECT_EQ(joined(texts(named(first, "commandTitle"))), "Lock scene 2 Mara, the problem");
  EXPECT_EQ(texts(named(first, "commandKeys")), (std::vector<std::string>{"Ctrl", "L"}));
  int selected = 0;
  bool unlock = false;
  for (const auto* r : rows) {
    // Adding the booleans counts the highlighted rows. Checking the first row alone would miss a
    // second highlight further down.
    selected += r->value("selected", false);
    if (r->value("title", "") == "Unlock scene" &&
        joined(texts(named(*r, "commandTitle"))) == "Unlock scene 5 Launch day")
      unlock = true;
  }
  EXPECT_EQ(selected, 1);
  EXPECT_TRUE(unlock);

  // Under "Help", the topic about locking.
  std::vector<std::string> order;
  each(named(tree, "commandList"), [&](const JSONValue& n) {
    if (!n.value("visible", false)) return;
    if (n.value("objectName", "") == "commandSection") order.push_back("section:" + n.value("text", ""));
    if (n.value("objectName", "") == "commandRow") order.push_back(n.value("title", ""));
  });
  auto help = std::find(order.begin(), order.end(), "section:Help");
  ASSERT_NE(help, order.end());
  EXPECT_NE(std::find(help, order.end(), "What does locking a scene do?"), order.end());
  EXPECT_EQ(order.front(), "section:Actions");

  // The results scroll in the kit's scroll view, with the desktop's
  // indicator; they all fit here, so its thumb hides.
  EXPECT_EQ(named(tree, "commandList").value("type", ""), "KitScrollView");
  // The visibility check runs only for a thumb that exists, so the flag is needed to fail when
  // there is none. A thumb without a visible property is read as visible and fails too.
  bool indicator = false;
  each(named(tree, "commandList"), [&](const JSONValue& n) {
    if (n.value("objectName", "") != "scrollThumb") return;
    indicator = true;
    EXPECT_FALSE(n.value("visible", true));
  });
  EXPECT_TRUE(indicator) << "the results have no scroll indicator";
}

// The overlay lists keys for other rooms as well, so the cut room should show those dimmed while
// the keys that work there keep full opacity.
TEST(CommandScenes, TheShortcutsOverlayInTheCutRoom) {
  SnapshotRun run;
  const JSONValue tree = draw(run, "50-shortcuts");
  std::vector<std::string> groups;
  for (const auto* g : visible(tree, "shortcutsGroup")) groups.push_back(g->value("text", ""));
  EXPECT_EQ(groups,
            (std::vector<std::string>{"Everywhere", "Playback", "Watching and notes", "Script", "Dailies", "Answers"}));
  // The loop checks the caps only when it meets this row. Without the flag, a missing "Command
  // menu" row would pass unnoticed.
  bool commandMenu = false;
  for (const auto* r : visible(tree, "shortcutRow")) {
    // The label is the first text drawn in the row. A row without text gets an empty label, which
    // matches none of the names below.
    const auto all = texts(*r);
    const std::string label = all.empty() ? "" : all.front();
    const double opacity = named(*r, "shortcutCaps").value("opacity", 1.0);
    if (label == "Command menu") {
      commandMenu = true;
      EXPECT_EQ(texts(named(*r, "shortcutCaps")), (std::vector<std::string>{"Ctrl", "K"}));
    }
    // These actions belong to other rooms. Their caps are drawn at 0.45 and the row's help must
    // begin with "Works in ", which the search anchored at position 0 tests.
    const bool dimmed = label == "Edit a cell" || label == "Note on rows or shots" || label == "Circle take" ||
                        label == "Open take" || label == "Next take" || label == "Assemble from circles";
    if (dimmed) {
      EXPECT_DOUBLE_EQ(opacity, 0.45) << label;
      EXPECT_EQ(r->value("help", "").rfind("Works in ", 0), 0u) << label;
    } else if (label == "Command menu" || label == "Mark this moment") {
      EXPECT_DOUBLE_EQ(opacity, 1.0) << label;
    }
  }
  EXPECT_TRUE(commandMenu);
  EXPECT_EQ(joined(texts(named(tree, "shortcutsSettingsLine"))),
            "Keys work in the room shown. Change them in Settings › Shortcuts.");
}

}  // namespace
}  // namespace korvessan
