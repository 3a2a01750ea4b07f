// The script room's scenes drawn by the real executable, read back with
// ffprobe and through their item trees.

#include "app/pieces/BoardPainter.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace korvessan::testing::scriptscenestests {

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

// The visible items, in the tree's order.
std::vector<const JSONValue*> shown(const JSONValue& tree) {
  std::vector<const JSONValue*> out;
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& node) {
    if (!node.value("visible", false)) return;
    out.push_back(&node);
    if (node.contains("children"))
      for (const auto& child : node["children"]) walk(child);
  };
  walk(tree);
  return out;
}

std::vector<std::string> texts(const JSONValue& tree, const std::string& objectName) {
  std::vector<std::string> out;
  for (const JSONValue* n : shown(tree))
    if (n->value("objectName", "") == objectName && n->contains("text") && (*n)["text"].is_string())
      out.push_back((*n)["text"].get<std::string>());
  return out;
}

std::vector<std::string> prefixed(const JSONValue& tree, const std::string& prefix) {
  std::vector<std::string> out;
  for (const JSONValue* n : shown(tree))
    if (n->value("objectName", "").rfind(prefix, 0) == 0) out.push_back(n->value("objectName", ""));
  return out;
}

bool hasText(const JSONValue& tree, const std::string& text) {
  for (const JSONValue* n : shown(tree))
    if (n->contains("text") && (*n)["text"].is_string() && (*n)["text"].get<std::string>() == text) return true;
  return false;
}

}  // namespace

TEST(ScriptScenes, TheNotesSceneShowsTheSheetAndRowSevenMidEdit) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "72-script-notes");
  EXPECT_EQ(texts(tree, "sheetTitle"), std::vector<std::string>{"Notes on the script"});
  EXPECT_EQ(texts(tree, "sheetSubtitle"), std::vector<std::string>{"2 waiting for Turn over"});
  EXPECT_EQ(texts(tree, "noteAnchor"), (std::vector<std::string>{"Row 3", "Rows 4\u20136"}));
  EXPECT_EQ(texts(tree, "composerLine"), std::vector<std::string>{"Note 3 on"});
  EXPECT_EQ(texts(tree, "composerChip"), std::vector<std::string>{"Row 7"});
  const auto cell = texts(tree, "cell-picture:row-7");
  ASSERT_EQ(cell.size(), 1u);
  EXPECT_EQ(cell[0], "Sam, close, in profile, lit by the screen. He laughs once, under his breath.")
      << "the preview's text, not the stored one";
  EXPECT_TRUE(hasText(tree, "Row 7 selected"));
}

TEST(ScriptScenes, FindCountsItsHitsAndTheTreatmentListsItsQuestionsOldestFirst) {
  SnapshotRun run;
  const JSONValue find = drawn(run, "77-script-find");
  EXPECT_EQ(texts(find, "findCounter"), std::vector<std::string>{"1 of 5"});
  EXPECT_EQ(texts(find, "findField"), std::vector<std::string>{"chat"});

  const JSONValue answer = drawn(run, "79b-script-treatment-answer");
  EXPECT_EQ(prefixed(answer, "question-"), (std::vector<std::string>{"question-row-1", "question-row-4"}));
  EXPECT_TRUE(hasText(answer, "Do we hear her dad on the call, or only her side?"));
  EXPECT_EQ(texts(answer, "composerChip"), std::vector<std::string>{"Row 4"});
}

TEST(ScriptScenes, EveryScriptSceneDrawsAndTheEmptyOneOffersBothImports) {
  SnapshotRun run;
  const JSONValue empty = drawn(run, "70-script-empty");
  EXPECT_TRUE(hasText(empty, "Start from a script or a story"));
  EXPECT_TRUE(hasText(empty, "Choose a script\u2026"));
  EXPECT_TRUE(hasText(empty, "Choose a story\u2026"));
  const JSONValue drafting = drawn(run, "71-script-drafting");
  EXPECT_TRUE(hasText(drafting, "Writing what we see under each line, from the style. 6 of 11."));
  EXPECT_TRUE(hasText(drafting, "Writing…")) << "the mark on the first row without a picture";
  const JSONValue pass = drawn(run, "73-script-pass");
  EXPECT_TRUE(hasText(pass, "Your words"));
  EXPECT_TRUE(hasText(pass, "Changed"));
  for (const char* scene : {"78-script-story", "79-script-treatment"}) {
    SCOPED_TRACE(scene);
    const JSONValue tree = drawn(run, scene);
    EXPECT_FALSE(prefixed(tree, "row-row-").empty());
  }
}

// How far past its parent's right edge each visible item of that name runs.
std::vector<double> overruns(const JSONValue& tree, const std::string& objectName) {
  std::vector<double> out;
  std::function<void(const JSONValue&, const JSONValue*)> walk = [&](const JSONValue& node, const JSONValue* up) {
    if (!node.value("visible", false)) return;
    if (up && node.value("objectName", "") == objectName)
      out.push_back(node.value("x", 0.0) + node.value("width", 0.0) - up->value("x", 0.0) - up->value("width", 0.0));
    if (node.contains("children"))
      for (const auto& child : node["children"]) walk(child, &node);
  };
  walk(tree, nullptr);
  return out;
}

// A row's open question keeps its Answer button 56 clear of the row's
// trailing edge, the question giving way before it.
TEST(ScriptScenes, TheQuestionLinesAnswerStandsInsideTheRowsTrailingInset) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "72-script-notes");
  int lines = 0;
  for (const JSONValue* row : shown(tree)) {
    if (row->value("objectName", "").rfind("row-row-", 0) != 0) continue;
    for (const JSONValue* n : shown(*row)) {
      if (n->value("objectName", "") != "questionLine") continue;
      ++lines;
      const double trailing = row->value("x", 0.0) + row->value("width", 0.0) - 56;
      EXPECT_NEAR(n->value("x", 0.0) + n->value("width", 0.0), trailing, 0.5);
      for (const double over : overruns(*n, "answerQuestion")) EXPECT_LE(over, 0.5) << "Answer runs past the line";
      for (const double over : overruns(*n, "questionText")) EXPECT_LE(over, 0.5);
      EXPECT_EQ(overruns(*n, "answerQuestion").size(), 1u);
    }
  }
  EXPECT_GE(lines, 1);
}

// The editor's reply beside its gem wraps inside the note's column.
TEST(ScriptScenes, TheEditorsReplyBesideItsGemWrapsInsideTheNotesColumn) {
  SnapshotRun run;
  const JSONValue pass = drawn(run, "73-script-pass");
  const auto replies = overruns(pass, "noteReply");
  EXPECT_FALSE(replies.empty());
  for (const double over : replies) EXPECT_LE(over, 0.5) << "a reply runs past its column";
}

// The file a script came from, named at length, ends in an ellipsis clear of
// the More button at the line's end.
TEST(ScriptScenes, ALongSourceFileNameEndsClearOfTheMoreButton) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "77b-script-long-source");
  const JSONValue* line = nullptr;
  const JSONValue* more = nullptr;
  for (const JSONValue* n : shown(tree)) {
    if (n->value("objectName", "") == "sourceLine") line = n;
    if (n->value("objectName", "") == "sourceMore") more = n;
  }
  ASSERT_TRUE(line && more);
  EXPECT_NE(line->value("text", "").find("fourth draft"), std::string::npos);
  EXPECT_NE(line->value("truncated", 0), 0) << "the long name shows whole";
  EXPECT_LE(line->value("x", 0.0) + line->value("width", 0.0) + 8, more->value("x", 0.0) + 0.5)
      << "the line runs under More";
}

// The source line's More is a plain button in a 22 by 22 area; the
// progress line is as tall as its text's line, with 14 under it.
TEST(ScriptScenes, MoreIsAPlainButtonAndTheProgressLineStandsOnItsText) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "71-script-drafting");
  const JSONValue *more = nullptr, *line = nullptr, *row = nullptr;
  for (const JSONValue* n : shown(tree)) {
    if (n->value("objectName", "") == "sourceMore") more = n;
    if (n->value("objectName", "") == "draftingLine") line = n;
    if (n->value("objectName", "") == "draftingRow") row = n;
  }
  ASSERT_TRUE(more && line && row);
  EXPECT_EQ(more->value("kind", ""), "plain");
  EXPECT_EQ(more->value("width", 0.0), 22);
  EXPECT_EQ(more->value("height", 0.0), 22);
  double tallest = 0;
  for (const JSONValue& item : (*row)["children"]) tallest = std::max(tallest, item.value("height", 0.0));
  EXPECT_EQ(tallest, 15) << "the 12.5-point text's line is the row's tallest item";
  EXPECT_EQ(row->value("height", 0.0), tallest);
  EXPECT_EQ(line->value("height", 0.0), tallest + 14);
}

// The writer's notes button is underlined in the strong line's colour,
// under its words and as wide.
TEST(ScriptScenes, TheWritersNotesButtonIsUnderlinedInTheStrongLine) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "78-script-story");
  const JSONValue* button = nullptr;
  for (const JSONValue* n : shown(tree))
    if (n->value("objectName", "") == "writersNotesButton") button = n;
  ASSERT_TRUE(button);
  const JSONValue* line = nullptr;
  for (const JSONValue* n : shown(*button))
    if (n->value("objectName", "") == "notesUnderline") line = n;
  ASSERT_TRUE(line) << "no underline of its own";
  EXPECT_EQ(line->value("color", ""), "#26ffffff") << "the strong line is white at 15%";
  EXPECT_NEAR(line->value("width", 0.0), button->value("width", 0.0), 0.5);
  EXPECT_GT(line->value("y", 0.0), button->value("y", 0.0) + button->value("height", 0.0) / 2);
  EXPECT_LE(line->value("y", 0.0) + line->value("height", 0.0),
            button->value("y", 0.0) + button->value("height", 0.0) + 2);
}

// The writer's notes button wears the kit's keyboard ring, named by its
// words for a reader.
TEST(ScriptScenes, TheWritersNotesButtonShowsTheKeyboardsRing) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "78-script-story");
  const JSONValue* button = nullptr;
  for (const JSONValue* n : shown(tree))
    if (n->value("objectName", "") == "writersNotesButton") button = n;
  ASSERT_TRUE(button);
  EXPECT_EQ(button->value("accessibleName", ""), "Writer\u2019s notes");
  bool ring = false;
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& node) {
    ring = ring || node.value("objectName", "") == "focusRing";
    if (node.contains("children"))
      for (const auto& child : node["children"]) walk(child);
  };
  walk(*button);
  EXPECT_TRUE(ring) << "the keyboard's focus on it shows nowhere";
}

// A closed beat shows its title alone, in medium weight, not bold; an open
// one runs the title and its words together as plain text.
TEST(ScriptScenes, ABeatsTitleIsInMediumWeight) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "79-script-treatment");
  std::vector<std::string> titles;
  std::vector<std::string> open;
  for (const JSONValue* n : shown(tree)) {
    const std::string name = n->value("objectName", "");
    if (name == "beatTitle") {
      titles.push_back(n->value("text", ""));
      EXPECT_EQ(n->value("fontWeight", 0), 500) << n->value("text", "");
      EXPECT_EQ(n->value("textFormat", -1), 0) << "plain text";
    } else if (name == "beat") {
      open.push_back(n->value("text", ""));
    }
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Lock up", "Earbud", "The call", "Home"}));
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].rfind("The river  The river path, lamp to lamp.", 0), 0u) << open[0];
}

// The outline beside the script scrolls, where it runs past the window, with
// the desktop's indicator.
TEST(ScriptScenes, TheOutlineScrollsWithTheDesktopsIndicator) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "77-script-find");
  const JSONValue* outline = nullptr;
  for (const JSONValue* n : shown(tree))
    if (n->value("objectName", "") == "scriptOutline") outline = n;
  ASSERT_TRUE(outline);
  bool indicator = false;
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& node) {
    indicator = indicator || node.value("type", "") == "KitScrollIndicator";
    if (node.contains("children"))
      for (const auto& child : node["children"]) walk(child);
  };
  walk(*outline);
  EXPECT_TRUE(indicator) << "the outline scrolls without the desktop's indicator";
}

// The find field's text runs to the box's inset of 9, or to 6 before the
// counter while a query shows one: a hidden counter keeps no gap.
TEST(ScriptScenes, TheFindFieldRunsToTheBoxsInsetWithoutItsCounter) {
  SnapshotRun run;
  for (const std::string scene : {"72-script-notes", "77-script-find"}) {
    SCOPED_TRACE(scene);
    const JSONValue tree = drawn(run, scene);
    const JSONValue* toolbar = nullptr;
    const JSONValue* field = nullptr;
    const JSONValue* counter = nullptr;
    for (const JSONValue* n : shown(tree)) {
      const std::string name = n->value("objectName", "");
      if (name == "scriptToolbar") toolbar = n;
      if (name == "findField") field = n;
      if (name == "findCounter") counter = n;
    }
    ASSERT_TRUE(toolbar && field);
    const double end = field->value("x", 0.0) + field->value("width", 0.0);
    if (counter) {
      EXPECT_NEAR(end, counter->value("x", 0.0) - 6, 0.01);
    } else {
      // The box is 300 wide at the toolbar's inset of 20.
      EXPECT_NEAR(end, toolbar->value("x", 0.0) + 20 + 300 - 9, 0.01);
    }
    EXPECT_EQ(counter != nullptr, scene == "77-script-find");
  }
}

// An outline row's title gives way 9 points before the gap of at least 4
// and 9 more before its figure; without one the gap ends at the row's
// trailing inset of 9.
TEST(ScriptScenes, AnOutlineTitleStopsClearOfItsFigure) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "77-script-find");
  int rows = 0;
  for (const JSONValue* n : shown(tree)) {
    const std::string name = n->value("objectName", "");
    if (name.rfind("section-", 0) != 0 && name.rfind("filter-", 0) != 0) continue;
    const JSONValue* title = nullptr;
    const JSONValue* figure = nullptr;
    for (const JSONValue* c : shown(*n)) {
      if (c->value("objectName", "") == "outlineTitle") title = c;
      if (c->value("objectName", "") == "outlineCount") figure = c;
    }
    if (!title) continue;
    ++rows;
    SCOPED_TRACE(name);
    const double end = title->value("x", 0.0) + title->value("width", 0.0);
    const double limit = figure ? figure->value("x", 0.0) : n->value("x", 0.0) + n->value("width", 0.0);
    EXPECT_LE(end, limit - 9 - 4 - 9 + 0.5);
  }
  EXPECT_GE(rows, 6);
}

// The composer's hairline lies along its top edge and takes no room: the
// line about the note stands 12 under it.
TEST(ScriptScenes, TheComposersHairlineTakesNoRoom) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "72-script-notes");
  const JSONValue& composer = named(tree, "sheetComposer");
  const JSONValue& line = named(composer, "composerLine");
  EXPECT_EQ(named(tree, "composerHairline").value("y", -1.0), composer.value("y", 0.0));
  // The line's row is as high as the chip, the text centred in it.
  EXPECT_NEAR(named(composer, "composerChip").value("y", 0.0), composer.value("y", 0.0) + 12, 0.5);
  EXPECT_LT(line.value("y", 0.0), composer.value("y", 0.0) + 20);
}

// The outline's labels stand at the column's own inset; the style button
// holds its name and chevron at its padding, the chevron semibold; a note's
// drop is an xmark at 9, semibold.
TEST(ScriptScenes, TheOutlineAndNoteRowsTakeTheirInsetsAndSymbols) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "72-script-notes");
  const JSONValue& outline = named(tree, "scriptOutline");
  int labels = 0;
  for (const JSONValue* n : shown(outline))
    if (n->value("type", "") == "SectionLabel") {
      ++labels;
      EXPECT_EQ(n->value("x", 0.0), outline.value("x", 0.0) + 8) << n->value("text", "");
    }
  EXPECT_EQ(labels, 3);
  const JSONValue& button = named(outline, "styleButton");
  const JSONValue& name = named(outline, "styleName");
  const JSONValue& chevron = named(outline, "styleChevron");
  EXPECT_EQ(name.value("x", 0.0), button.value("x", 0.0) + 11);
  EXPECT_EQ(chevron.value("x", 0.0) + chevron.value("width", 0.0),
            button.value("x", 0.0) + button.value("width", 0.0) - 11);
  EXPECT_EQ(chevron.value("fontWeight", 0), 600);
  int drops = 0;
  for (const JSONValue* n : shown(named(tree, "scriptSheet")))
    if (n->value("objectName", "") == "dropNote")
      for (const JSONValue* icon : shown(*n))
        if (icon->value("type", "") == "KitIcon" && icon->value("contentWidth", 0.0) > 0) {
          ++drops;
          EXPECT_DOUBLE_EQ(icon->value("fontPixels", 0.0), 9);
          EXPECT_EQ(icon->value("fontWeight", 0), 600);
        }
  EXPECT_EQ(drops, 2) << "two written notes";
}

// A closed beat's chevron is semibold and stands on the title's baseline.
TEST(ScriptScenes, AClosedBeatsChevronIsSemibold) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "79-script-treatment");
  int chevrons = 0;
  for (const JSONValue* n : shown(tree))
    if (n->value("objectName", "") == "beatChevron") {
      ++chevrons;
      EXPECT_DOUBLE_EQ(n->value("fontPixels", 0.0), 8);
      EXPECT_EQ(n->value("fontWeight", 0), 600);
    }
  EXPECT_EQ(chevrons, 4);
}

TEST(BreakdownScenes, TheCoverageSceneCountsWhatCameInAndAsksAboutTheSelectedShot) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "76-breakdown-coverage");
  EXPECT_TRUE(hasText(tree, "7 of 12 in"));
  EXPECT_TRUE(hasText(tree, "3 of 4")) << "Desk at night";
  EXPECT_TRUE(hasText(tree, "2 of 3")) << "Screen recordings";
  EXPECT_TRUE(hasText(tree, "No take came in for 2D. What should happen?"));
  for (const char* scene : {"74-breakdown-draft", "75-breakdown-ready"}) {
    SCOPED_TRACE(scene);
    const JSONValue drawnTree = drawn(run, scene);
    EXPECT_TRUE(hasText(drawnTree, "Record on this computer"));
  }
}

// A take's tile in a shot row paints the take's own placeholder, as the
// dailies do for its scene, while the take has no picture: the scene's
// takes have none, and their scenes are numbered by their setups.
// The editor's words under the breakdown's head and its question on a shot
// that didn't come in wrap beside their gem inside their column.
// The inspector's body is the kit's scroll view: it stops at its ends, with
// the desktop's indicator.
TEST(BreakdownScenes, TheInspectorsBodyIsTheKitsScrollView) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "76-breakdown-coverage");
  const JSONValue* body = nullptr;
  for (const JSONValue* n : shown(tree))
    if (n->value("objectName", "") == "inspectorBody") body = n;
  ASSERT_TRUE(body);
  EXPECT_EQ(body->value("type", ""), "KitScrollView");
}

// The inspector's fields stand 6 points closer to their labels than its
// sections stand apart.
TEST(BreakdownScenes, TheInspectorsFieldsStandCloseUnderTheirLabels) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "76-breakdown-coverage");
  std::map<std::string, const JSONValue*> labels;
  std::map<std::string, const JSONValue*> fields;
  for (const JSONValue* n : shown(tree)) {
    if (n->value("type", "") == "SectionLabel") labels[n->value("text", "")] = n;
    const std::string name = n->value("objectName", "");
    if (name == "whatField" || name == "howField" || name == "whyText") fields[name] = n;
  }
  for (const auto& [label, field] : std::vector<std::pair<std::string, std::string>>{
           {"What we see", "whatField"}, {"How to shoot it", "howField"}, {"What it\u2019s for", "whyText"}}) {
    SCOPED_TRACE(label);
    ASSERT_TRUE(labels.count(label) && fields.count(field));
    const double below = labels[label]->value("y", 0.0) + labels[label]->value("height", 0.0);
    EXPECT_NEAR(fields[field]->value("y", 0.0) - below, 8, 0.5);
  }
  // The words stand 10 in from the field's sides and 8 from its top, the
  // field as high as its lines and 8 above and below them.
  for (const char* name : {"whatField", "howField"}) {
    SCOPED_TRACE(name);
    const JSONValue* field = fields[name];
    const JSONValue* editor = nullptr;
    for (const JSONValue* n : shown(*field))
      if (n->value("objectName", "") == "editor") editor = n;
    ASSERT_TRUE(editor);
    EXPECT_DOUBLE_EQ(editor->value("x", 0.0) - field->value("x", 0.0), 10);
    EXPECT_DOUBLE_EQ(editor->value("y", 0.0) - field->value("y", 0.0), 8);
    EXPECT_DOUBLE_EQ(field->value("height", 0.0), editor->value("height", 0.0) + 16);
    EXPECT_GE(editor->value("lineCount", 0), 2);
  }
  const JSONValue* why = fields["whyText"];
  const JSONValue* framing = nullptr;
  for (const JSONValue* n : shown(tree))
    if (n->value("objectName", "") == "framingSelect") framing = n;
  ASSERT_TRUE(why && framing);
  EXPECT_GT(framing->value("y", 0.0), why->value("y", 0.0) + why->value("height", 0.0) + 8)
      << "the sections after a field keep their spacing";
}

// Each missing-shot choice is a control a reader names and the keyboard
// reaches, as the editor's question's choices are.
TEST(BreakdownScenes, TheMissingShotsChoicesAreNamedControls) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "76-breakdown-coverage");
  std::map<std::string, std::string> names;
  std::set<std::string> rings;
  for (const JSONValue* n : shown(tree)) {
    const std::string name = n->value("objectName", "");
    if (name.rfind("missing-", 0) != 0) continue;
    names[name] = n->value("accessibleName", "");
    std::function<void(const JSONValue&)> walk = [&](const JSONValue& node) {
      if (node.value("objectName", "") == "focusRing") rings.insert(name);
      if (node.contains("children"))
        for (const auto& child : node["children"]) walk(child);
    };
    walk(*n);
  }
  EXPECT_EQ(names,
            (std::map<std::string, std::string>{
                {"missing-make", "Make it"}, {"missing-pickup", "Pick it up"}, {"missing-without", "Do without it"}}));
  EXPECT_EQ(rings.size(), 3u) << "the keyboard's focus on a choice shows nowhere";
}

// The head's question chip is a button a reader names by its words, with
// the keyboard's ring of the kit's buttons.
// A missing shot's choices wrap their details inside the row's 10-point
// padding, beside the dot and its 10-point gap, and 10 short of the spacer
// that ends the row.
TEST(BreakdownScenes, TheMissingShotsDetailsWrapInsideTheirPadding) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "76-breakdown-coverage");
  int choices = 0;
  for (const JSONValue* n : shown(tree)) {
    const std::string name = n->value("objectName", "");
    if (name.rfind("missing-", 0) != 0) continue;
    ++choices;
    SCOPED_TRACE(name);
    const JSONValue* dot = nullptr;
    const JSONValue* words = nullptr;
    for (const JSONValue* child : shown(*n)) {
      if (child->value("type", "") == "RadioDot") dot = child;
      if (child->value("type", "") == "Column" && !words) words = child;
    }
    ASSERT_TRUE(dot && words);
    EXPECT_DOUBLE_EQ(words->value("x", 0.0), dot->value("x", 0.0) + dot->value("width", 0.0) + 10);
    EXPECT_DOUBLE_EQ(words->value("x", 0.0) + words->value("width", 0.0),
                     n->value("x", 0.0) + n->value("width", 0.0) - 10 - 10);
  }
  EXPECT_EQ(choices, 3);
}

TEST(BreakdownScenes, TheQuestionChipIsANamedButton) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "74-breakdown-draft");
  const JSONValue* chip = nullptr;
  for (const JSONValue* n : shown(tree))
    if (n->value("objectName", "") == "questionChip") chip = n;
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->value("accessibleName", ""), "1 question");
  EXPECT_EQ(chip->value("accessibleDescription", ""), "Go to the first shot the editor is asking about");
  bool ring = false;
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& node) {
    ring = ring || node.value("objectName", "") == "focusRing";
    if (node.contains("children"))
      for (const auto& child : node["children"]) walk(child);
  };
  walk(*chip);
  EXPECT_TRUE(ring) << "the keyboard's focus on it shows nowhere";
}

// The board's label is set at 3.6 % of the board's width, not rounded to a
// whole pixel.
TEST(BreakdownScenes, TheBoardsLabelIsSetToTheBoardsWidth) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "76-breakdown-coverage");
  const JSONValue* picture = nullptr;
  for (const JSONValue* n : shown(tree))
    if (n->value("objectName", "") == "inspectorPicture") picture = n;
  ASSERT_TRUE(picture);
  const JSONValue* label = nullptr;
  for (const JSONValue* n : shown(*picture))
    if (n->value("objectName", "") == "boardLabel") label = n;
  ASSERT_TRUE(label);
  EXPECT_NEAR(label->value("fontPixels", 0.0), picture->value("width", 0.0) * 0.036, 0.02);
}

// In the footage stage a shot row's words take all the width the takes strip
// and the status leave, so the status ends at the row's trailing inset.
TEST(BreakdownScenes, AShotRowsStatusEndsAtTheRowsTrailingInset) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "76-breakdown-coverage");
  int rows = 0;
  for (const JSONValue* n : shown(tree)) {
    if (n->value("type", "") != "BreakdownShotRow") continue;
    const JSONValue* status = nullptr;
    for (const JSONValue* c : shown(*n))
      if (c->value("objectName", "") == "shotStatus") status = c;
    if (!status) continue;
    ++rows;
    SCOPED_TRACE(n->value("objectName", ""));
    EXPECT_NEAR(status->value("x", 0.0) + status->value("width", 0.0), n->value("x", 0.0) + n->value("width", 0.0) - 8,
                0.5);
  }
  EXPECT_GE(rows, 4);
}

// Each shot row, a button, wears the kit's keyboard ring for where Tab has
// brought the keyboard.
TEST(BreakdownScenes, EachShotRowWearsTheKeyboardsRing) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "76-breakdown-coverage");
  int rows = 0, rings = 0;
  for (const JSONValue* n : shown(tree)) {
    if (n->value("type", "") != "BreakdownShotRow") continue;
    ++rows;
    if (n->contains("children"))
      for (const auto& child : (*n)["children"]) rings += child.value("objectName", "") == "focusRing";
  }
  EXPECT_GE(rows, 4);
  EXPECT_EQ(rings, rows);
}

TEST(BreakdownScenes, TheEditorsWordsBesideAGemWrapInsideTheirColumn) {
  SnapshotRun run;
  for (const auto& [scene, name] :
       std::vector<std::pair<std::string, std::string>>{{"74-breakdown-draft", "editorSays"},
                                                        {"76-breakdown-coverage", "editorSays"},
                                                        {"76-breakdown-coverage", "missingQuestion"}}) {
    SCOPED_TRACE(scene + " " + name);
    const auto over = overruns(drawn(run, scene), name);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_LE(over[0], 0.5) << "the words run past their column";
  }
}

// A shot's open question ends in "Answer…" at the line's trailing end, at
// least 8 beyond the line's gaps of 9 from the question's words.
TEST(BreakdownScenes, AShotsQuestionLineEndsInAnswerAtItsTrailingEnd) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "74-breakdown-draft");
  int lines = 0;
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& node) {
    if (!node.value("visible", false)) return;
    const JSONValue* words = nullptr;
    const JSONValue* answer = nullptr;
    if (node.contains("children"))
      for (const auto& child : node["children"]) {
        if (child.value("objectName", "") == "shotQuestion") words = &child;
        if (child.value("objectName", "") == "shotAnswer") answer = &child;
      }
    if (words && answer && words->value("visible", false)) {
      ++lines;
      EXPECT_NEAR(answer->value("x", 0.0) + answer->value("width", 0.0),
                  node.value("x", 0.0) + node.value("width", 0.0), 0.5);
      EXPECT_GE(answer->value("x", 0.0) - words->value("x", 0.0) - words->value("width", 0.0), 26 - 0.5);
    }
    if (node.contains("children"))
      for (const auto& child : node["children"]) walk(child);
  };
  walk(tree);
  EXPECT_GE(lines, 1);
}

TEST(BreakdownScenes, TheTakeTilesPaintEachTakesPlaceholderArt) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "76-breakdown-coverage");
  const std::map<char, std::string> bySceneNumber = {{'1', "night"}, {'2', "room"}, {'3', "dusk"}, {'5', "day"}};
  std::set<std::string> arts;
  int tiles = 0;
  for (const JSONValue* tile : shown(tree)) {
    if (tile->value("objectName", "").rfind("take-take-", 0) != 0) continue;
    const std::string id = tile->value("objectName", "").substr(5);  // take-1A-3
    SCOPED_TRACE(id);
    const JSONValue* thumb = nullptr;
    for (const JSONValue* n : shown(*tile))
      if (n->value("objectName", "") == "takeThumb") thumb = n;
    if (!thumb) continue;
    ASSERT_TRUE(bySceneNumber.count(id[5]));
    EXPECT_EQ(thumb->value("art", ""), bySceneNumber.at(id[5]));
    arts.insert(thumb->value("art", ""));
    ++tiles;
  }
  EXPECT_GE(tiles, 7);
  EXPECT_GE(arts.size(), 3u) << "each scene its own";
}

TEST(BreakdownScenes, TheBoardsSceneDrawsTheTenBoardsInTheirKindsOrder) {
  SnapshotRun run;
  auto tree = run.folder / "zz-boards.json";
  auto png = run.folder / "zz-boards.png";
  auto result = run.app({"--snapshot", "zz-boards", png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), "2480x400");
  std::vector<std::string> names, expected;
  const JSONValue drawnTree = json::parse(readText(tree));
  for (const JSONValue* n : shown(drawnTree))
    if (n->value("objectName", "").rfind("board-", 0) == 0) names.push_back(n->value("accessibleName", ""));
  for (BoardKind kind : allCases<BoardKind>) expected.emplace_back(BoardPainter::description(kind));
  EXPECT_EQ(names, expected);
}

}  // namespace korvessan::testing::scriptscenestests
