// The notes sheet drawn by the application's snapshot runner: the item tree of
// each scene, and the picture at the window's size.
#include "app/snapshots/SnapshotRunnerSupport.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvessan {
namespace {

using namespace testing;

JSONValue draw(SnapshotRun& run, const std::string& scene) {
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_NE(result.output.find("rendered " + scene), std::string::npos) << result.output << result.errors;
  EXPECT_EQ(probeSize(png), "1440x900") << scene;
  return JSONValue::parse(readText(tree));
}

// The visible texts of the items with that objectName, in tree order.
std::vector<std::string> texts(const JSONValue& tree, const std::string& objectName) {
  std::vector<std::string> out;
  each(tree, [&](const JSONValue& n) {
    if (n.value("objectName", "") == objectName && n.value("visible", false)) out.push_back(n.value("text", ""));
  });
  return out;
}

TEST(NotesScenes, DraftsListTwoWrittenNotesAndTwoWaitingForWords) {
  SnapshotRun run;
  const auto tree = draw(run, "17-notes-drafts");
  EXPECT_EQ(named(tree, "notesSheetTitle").value("text", ""), "Notes on Cut 3");
  EXPECT_EQ(named(tree, "notesSheetStatus").value("text", ""), "2 written · 2 waiting for words");
  EXPECT_EQ(texts(tree, "sheetTabLabel"), (std::vector<std::string>{"Notes", "Questions", "Outside"}));
  EXPECT_EQ(texts(tree, "sheetTabCount").front(), "4");
  // Written notes show their words with mentions, drafts the placeholder.
  EXPECT_EQ(texts(tree, "noteMentionWords"),
            (std::vector<std::string>{"Cold open takes too long to get to her face.",
                                      "I want to feel how tired she was here. Let it sit."}));
  EXPECT_EQ(texts(tree, "noteWords"), (std::vector<std::string>{"Click to write this note.", "Click to write this note."}));
  // Written notes carry their kind; drafts none.
  EXPECT_EQ(texts(tree, "labelChipText"), (std::vector<std::string>{"Pace", "Feeling"}));
  EXPECT_FALSE(named(tree, "noteListEmpty").value("visible", true));
}

TEST(NotesScenes, OutsideShowsTheProducersNotesAsCards) {
  SnapshotRun run;
  const auto tree = draw(run, "21-notes-outside");
  EXPECT_EQ(named(tree, "notesSheetTitle").value("text", ""), "Notes on Cut 3");
  EXPECT_EQ(texts(tree, "sheetTabCount").back(), "2");
  int cards = 0;
  each(tree, [&](const JSONValue& n) {
    if (n.value("objectName", "") == "outsideCard" && n.value("visible", false)) ++cards;
  });
  EXPECT_EQ(cards, 2);
  EXPECT_TRUE(texts(tree, "noteWords").empty());
}

}  // namespace
}  // namespace korvessan
