// A flexible space in a spaced row has the row's spacing on both its sides:
// what stands before it gives way that far before what follows it, or before
// the row's end when the space ends the row. Read from the item trees of the
// scenes that draw each row, with its words at the width they may take.
#include "app/snapshots/SnapshotRunnerSupport.hpp"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <string>
#include <vector>

namespace korvessan {
namespace {

using namespace testing;

// The first shown item of that name at or under the node.
const JSONValue* shownItem(const JSONValue& node, const std::string& name) {
  if (!node.is_object() || !node.value("visible", true)) return nullptr;
  if (node.value("objectName", "") == name) return &node;
  if (auto children = node.find("children"); children != node.end())
    for (const JSONValue& child : *children)
      if (const JSONValue* found = shownItem(child, name)) return found;
  return nullptr;
}

struct SpacedRow {
  const char* what;
  const char* scene;
  // Where to look: the first shown item of this name ("" for the whole scene).
  const char* within;
  // The words before the space, at the width they may take.
  const char* before;
  // What follows the space; none when the space ends the row, which then ends
  // `inset` before the right edge of `within`.
  const char* after;
  double inset;
  // The row's spacing on both sides of the space, and its least length.
  double gap;
};

const std::vector<SpacedRow> spacedRows = {
    {"the composer's suggestion before Done", "18-notes-writing", "", "suggestionLine", "doneButton", 0, 8 + 0 + 8},
    {"the notes sheet's title before its tools", "17-notes-drafts", "", "notesSheetTitle", "notesSheetTools", 0,
     8 + 0 + 8},
    {"the outside foot's line before Manage", "21-notes-outside", "outsideFoot", "footLine", "manage", 0, 8 + 0 + 8},
    {"the brief's style subtitle before the chevron", "03-brief", "", "styleSubtitle", "styleFieldChevron", 0,
     10 + 8 + 10},
    {"a latitude card's description, the space ending its row", "22-turnover", "latitudeCard", "latitudeDetail", "", 12,
     10},
    {"a question's choice before its play button", "06-assembly-question", "", "choiceLabel", "choicePlay", 0, 10 + 10},
    {"the stopped cut's title before its time", "28-cutting-error", "", "errorTitle", "errorTime", 0, 8 + 8},
    {"the failed foot's sentence before its key", "28-cutting-error", "cuttingPanel", "cuttingFoot", "cuttingKeyHint",
     0, 8 + 8},
    {"the stopped editor's heading before its time", "58-editor-stopped", "", "editorStoppedTitle", "editorStoppedTime",
     0, 8 + 8},
    {"an output's line of details before its estimate", "37-export-checks", "", "spec", "estimate", 0, 12 + 8 + 12},
    {"the blocked box's sentence, the space ending its row", "37-export-checks", "blockedBox", "words", "", 12, 10},
    {"the sound box's sentence before its button", "37-export-checks", "soundBox", "words", "setTo", 0, 10 + 10},
    {"a check's detail before its fix", "35b-lock-picture-blocked", "", "checkDetail", "fix", 0, 10 + 8 + 10},
    {"a check's detail, the space ending its line", "35-lock-picture", "check-notes", "checkDetail", "", 0, 10 + 8},
    {"the library's path, the space ending its field", "47-settings-storage", "libraryField", "libraryShown", "", 10,
     8},
    {"the looks folder's path, the space ending its field", "44-settings-cutting", "looksFolderField",
     "looksFolderPath", "", 10, 8},
    {"a delivered file's name before Show", "38-delivered", "fileRow-0", "fileName", "show", 0, 12 + 8 + 12},
    {"the open items, the space ending the notice", "38-delivered", "openNotice", "openNoticeText", "", 14, 10},
    {"a setup's name before its count", "75-breakdown-ready", "group-setup-1", "groupName", "groupCount", 0, 10 + 10},
    {"a film card's status, the space ending its row", "02-films-no-picture", "card-Launch film", "status", "", 0, 7},
    {"a command's title before its keys", "49-command", "", "commandLeading", "commandKeys", 0, 12 + 12},
    {"the finishing foot's words before Unlock", "36-finish", "finishingFooter", "finishingFootText", "unlockPicture",
     0, 10 + 8 + 10},
    {"an activity's sentence, the gap ending its row", "57-editor-working", "activityRow-4", "activitySentence", "", 8,
     8},
    {"a style's words, the space ending its row", "66-brief-style-list", "styleRow", "styleRowWords", "", 10, 10},
    {"a spend choice's words, the space ending its row", "62-notes-spend", "spendChoice", "choiceDetail", "", 10, 10},
    {"a row question's choice, the gap ending it", "74-breakdown-draft", "choice-hand", "choiceWords", "", 10, 10},
    {"a missing take's choice, the space ending it", "76-breakdown-coverage", "missing-make", "missingChoiceWords", "",
     10, 10},
};

TEST(SpacerScenes, WhatFollowsASpaceInASpacedRowGivesWayAtTheSpacingOnBothSides) {
  std::map<std::string, std::future<DrawnScene>> drawn;
  SnapshotRun run;
  for (const SpacedRow& c : spacedRows)
    if (!drawn.count(c.scene))
      drawn[c.scene] = std::async(std::launch::async, [&run, scene = std::string(c.scene)] { return run.draw(scene); });
  std::map<std::string, DrawnScene> scenes;
  for (auto& [scene, future] : drawn) scenes[scene] = future.get();
  for (const SpacedRow& c : spacedRows) {
    SCOPED_TRACE(c.what);
    // Each row on its own: one that isn't drawn leaves the others read.
    [&] {
      const JSONValue& tree = scenes[c.scene].tree;
      ASSERT_FALSE(tree.is_null()) << c.scene;
      const JSONValue* within = *c.within ? shownItem(tree, c.within) : &tree;
      ASSERT_TRUE(within) << c.within;
      const JSONValue* before = shownItem(*within, c.before);
      ASSERT_TRUE(before) << c.before;
      double end = 0;
      if (*c.after) {
        const JSONValue* after = shownItem(*within, c.after);
        ASSERT_TRUE(after) << c.after;
        end = after->value("x", 0.0);
      } else {
        end = within->value("x", 0.0) + within->value("width", 0.0) - c.inset;
      }
      EXPECT_NEAR(end - (before->value("x", 0.0) + before->value("width", 0.0)), c.gap, 0.01);
    }();
  }
}

}  // namespace
}  // namespace korvessan
