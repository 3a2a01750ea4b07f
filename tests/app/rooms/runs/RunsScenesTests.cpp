// The editor runs' scenes drawn by the real executable, read back with
// ffprobe and through their item trees.

#include "app/kit/Gate.hpp"
#include "app/kit/GateTokens.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <QColor>

#include <gtest/gtest.h>

#include <cstdlib>

namespace korvessan::testing::runsscenestests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Runs the application once for a scene and returns its item tree. The picture goes to the path on
// the command line, the tree to the path in the environment variable. The exit status and picture
// size are checked here, so each test using this also covers them.
JSONValue drawn(SnapshotRun& run, const std::string& scene) {
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), "1440x900") << scene;
  return json::parse(readText(tree));
}

// Visits a node before its children, in tree order. A hidden node ends the walk for its whole
// branch, so a child marked visible under a hidden parent isn't visited. A node without the
// "visible" key counts as hidden.
void walkVisible(const JSONValue& node, const std::function<void(const JSONValue&)>& visit) {
  if (!node.value("visible", false)) return;
  visit(node);
  if (node.contains("children"))
    for (const auto& child : node["children"]) walkVisible(child, visit);
}

// Nodes whose text is missing or isn't a string are passed over; empty strings are kept. The order
// is that of the walk.
std::vector<std::string> visibleTexts(const JSONValue& tree) {
  std::vector<std::string> out;
  walkVisible(tree, [&](const JSONValue& node) {
    if (node.contains("text") && node["text"].is_string()) out.push_back(node["text"].get<std::string>());
  });
  return out;
}

// Gives the first match in the walk, or null when there is none or it's hidden. The pointer leads
// into the tree passed in, so that tree has to be kept in a variable for as long as the result is
// used.
const JSONValue* visibleNamed(const JSONValue& tree, const std::string& name) {
  const JSONValue* found = nullptr;
  walkVisible(tree, [&](const JSONValue& node) {
    if (!found && node.value("objectName", "") == name) found = &node;
  });
  return found;
}

// Compares whole texts, not parts of them: "Try again" isn't found in "Try again picks up at note
// 3."
bool has(const std::vector<std::string>& all, const std::string& text) {
  return std::find(all.begin(), all.end(), text) != all.end();
}

}  // namespace

// The failed run's notice is read on its own first, then the whole window, since what is missing
// from the notice may rightly stand elsewhere.
TEST(RunsScenes, AStoppedRunIsToldInTheCuttingPanelWithoutABanner) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "58-editor-stopped");
  const JSONValue* notice = visibleNamed(tree, "editorStoppedNotice");
  ASSERT_TRUE(notice);
  const auto texts = visibleTexts(*notice);
  EXPECT_TRUE(has(texts, "The editor stopped: Claude Code isn’t signed in.")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(has(texts, "14:06"));
  EXPECT_TRUE(has(texts,
                  "Open a terminal, run claude, and sign in. Then try again. Cut 4 isn’t finished; notes 1–7 are "
                  "still turned over."))
      << ::testing::PrintToString(texts);
  EXPECT_TRUE(has(texts, "Open a terminal"));
  // In the cutting panel, taking the turnover back stands where "Try again" would be, as in the
  // stop model once it is told it's in the turnover.
  EXPECT_TRUE(has(texts, "Take the turnover back"));
  EXPECT_FALSE(has(texts, "Try again"));
  // The cut room carries the stop, so the window's banner stays away.
  EXPECT_EQ(visibleNamed(tree, "editorRunBanner"), nullptr);
  EXPECT_TRUE(has(visibleTexts(tree), "Try again picks up at note 3.")) << ::testing::PrintToString(visibleTexts(tree));
}

namespace {

// The row's parts in the order drawn: age (when shown), verb, object, extras.
struct DrawnRow {
  // Stays false, and the texts below stay empty, when the matching item is hidden or not in the
  // row.
  bool spinner = false;
  std::string age, verb, object, extras;
};

// Sorts the row's visible items into fields by object name, so the tests can check each part apart
// from the others and from the spacing between them.
DrawnRow rowOf(const JSONValue& row) {
  DrawnRow r;
  walkVisible(row, [&](const JSONValue& node) {
    const std::string name = node.value("objectName", "");
    const std::string text = node.contains("text") && node["text"].is_string() ? node["text"].get<std::string>() : "";
    if (name == "rowSpinner") r.spinner = true;
    if (name == "rowAge") r.age = text;
    if (name == "rowVerb") r.verb = text;
    if (name == "rowObject") r.object = text;
    if (name == "rowExtras") r.extras = text;
  });
  return r;
}

}  // namespace

// Reads the drawn popover from the outside in: the pill that opens it, its frame, its rows and its
// buttons, then the editor's mark on the strip.
TEST(RunsScenes, TheActivityPopoverListsTheStepsAgainstTheFixedClock) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "57-editor-working");
  // The pill the popover hangs from is drawn open: its shimmering capsule
  // takes the hover fill, as it does while its popover shows.
  const JSONValue* pill = visibleNamed(tree, "editorPillButton");
  // Each lookup is asserted before its result is used, since a missing item gives a null pointer
  // that the next line would follow.
  ASSERT_TRUE(pill);
  const JSONValue* capsule = visibleNamed(*pill, "capsule");
  ASSERT_TRUE(capsule);
  EXPECT_EQ(capsule->value("kind", ""), "shimmer");
  // Stays empty if no colour token matches the group and name, which makes the comparison below
  // fail rather than pass by chance.
  std::string hover;
  for (const auto& t : GateTokens::colours())
    if (t.group == "surface" && t.name == "hover") {
      const GateSRGB c = t.srgb();
      // The token's parts go through QColor to get the text form with alpha, "#aarrggbb", which is
      // the form the tree's colour is compared in.
      hover = QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity))
                  .name(QColor::HexArgb)
                  .toStdString();
    }
  EXPECT_EQ(capsule->value("color", ""), hover);
  const JSONValue* chrome = visibleNamed(tree, "activityPopoverChrome");
  ASSERT_TRUE(chrome);
  // With a width of 320 the frame runs from 1018 to 1338, which leaves 102 to the right edge of
  // the 1440-wide picture.
  EXPECT_DOUBLE_EQ((*chrome)["x"].get<double>(), 1018);
  EXPECT_DOUBLE_EQ((*chrome)["width"].get<double>(), 320);
  const JSONValue* popover = visibleNamed(*chrome, "editorActivityPopover");
  ASSERT_TRUE(popover);
  EXPECT_EQ(named(*popover, "activityTitle").value("text", ""), "Cutting Cut 4");
  const std::string line = named(*popover, "programLine").value("text", "");
  // Only the end is checked: the running time must close the line, whatever the line says before
  // it.
  EXPECT_TRUE(line.ends_with(" · 4 min")) << line;

  std::vector<DrawnRow> rows;
  walkVisible(*popover, [&](const JSONValue& node) {
    // Rows are found by the start of their name, as each one's name goes on after the dash. They
    // arrive in drawn order, newest first.
    if (node.value("objectName", "").rfind("activityRow-", 0) == 0) rows.push_back(rowOf(node));
  });
  ASSERT_EQ(rows.size(), 5u);
  // The step in progress has a spinner where finished rows have an age, so its age text must be
  // empty.
  EXPECT_TRUE(rows[0].spinner);
  EXPECT_EQ(rows[0].age, "");
  EXPECT_EQ(rows[0].verb, "Watching");
  EXPECT_EQ(rows[0].object, "1:12–1:14");
  // The extras begin with their own separator dot, and several are joined in one text: the trimmed
  // length comes first, then the note.
  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> finished = {
      {"12 s", "Reframed", "3B T2 to 1.6×", " · note 3"},
      {"40 s", "Trimmed", "scene 1", " · −4.2 s · note 1"},
      {"1 min", "Listening to", "2A T5", " · note 2"},
      {"3 min", "Read back", "7 notes", " · you said OK"},
  };
  for (std::size_t i = 0; i < finished.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const auto& [age, verb, object, extras] = finished[i];
    // Row 0 is the step in progress, so finished step i is drawn at i + 1.
    EXPECT_FALSE(rows[i + 1].spinner);
    EXPECT_EQ(rows[i + 1].age, age);
    EXPECT_EQ(rows[i + 1].verb, verb);
    EXPECT_EQ(rows[i + 1].object, object);
    EXPECT_EQ(rows[i + 1].extras, extras);
  }
  const auto texts = visibleTexts(*popover);
  EXPECT_TRUE(has(texts, "Spent so far")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(has(texts, "$0.84"));
  EXPECT_TRUE(has(texts, "Pause"));
  EXPECT_TRUE(has(texts, "Stop"));
  EXPECT_TRUE(has(texts, "Editor settings…"));
  // Five rows are within the six of the collapsed list, so there is nothing more to show.
  EXPECT_FALSE(has(texts, "Show all"));
  // The run is working, so the popover offers Pause; Resume would mean both states were drawn at
  // once.
  EXPECT_FALSE(has(texts, "Resume"));
  EXPECT_EQ(visibleNamed(*popover, "stuckHint"), nullptr);

  // The editor's playhead stands on the strip, held shown in a still picture.
  const JSONValue* mark = visibleNamed(tree, "editorPlayheadMark");
  ASSERT_TRUE(mark);
  EXPECT_DOUBLE_EQ((*mark)["opacity"].get<double>(), 1);
  EXPECT_DOUBLE_EQ((*mark)["width"].get<double>(), 11);
  EXPECT_TRUE(visibleNamed(*mark, "editorPlayheadDiamond"));
  // It stands where the strip puts the editor's moment (72.3 s), later than
  // the director's playhead (46.5 s), inside the strip.
  const JSONValue* strip = visibleNamed(tree, "sceneStrip");
  // The playhead is looked up inside the strip, and only when the strip was found. The assertion
  // that follows covers both.
  const JSONValue* playhead = strip ? visibleNamed(*strip, "playhead") : nullptr;
  ASSERT_TRUE(strip && playhead);
  // Half the mark's width of 11 is 5.5, which turns its left edge into its centre.
  const double markCentre = (*mark)["x"].get<double>() + 5.5;
  const double playheadCentre = (*playhead)["x"].get<double>() + (*playhead)["width"].get<double>() / 2;
  // The two moments are 25.8 s apart (72.3 − 46.5). Asking for more than 40 between the centres
  // shows that the mark follows the editor's moment, while leaving the strip's exact scale open.
  EXPECT_GT(markCentre, playheadCentre + 40);
  EXPECT_LT(markCentre, (*strip)["x"].get<double>() + (*strip)["width"].get<double>());
}

// Draws the sheet in three states and checks for each what must be there and what must not,
// because a leftover button from another state would pass a check of the present texts alone.
TEST(RunsScenes, TheSetUpSheetShowsWhatWasFound) {
  SnapshotRun run;
  struct Case {
    std::string scene;
    std::vector<std::string> present, absent;
    // Counted exactly, because the same text stands once on each card of a program that isn't
    // installed and a simple search would be content with one.
    int notInstalled;
  };
  const std::vector<Case> cases = {
      {"56-editor-setup",
       {"Who’s editing?", "Use Claude Code", "Found · 2.4.1 · signed in", "Found · 0.164.0",
        "Found · 1.2.0 · signed in", "Cancel", "I’ll run my own session instead"},
       {"Check again", "Open a terminal"},
       0},
      {"56-editor-not-signed-in",
       {"Use Claude Code", "Found · 2.4.1 · not signed in", "Check again", "Open a terminal"},
       {},
       0},
      {"56-editor-none-found",
       {"Check again", "npm install -g @openai/codex", "npm install -g @google/gemini-cli",
        "The editor is a coding agent on this computer, and Korvessan found none. Install one of these, sign in, then "
        "check again."},
       {"Use Claude Code", "Open a terminal"},
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    const JSONValue tree = drawn(run, c.scene);
    const JSONValue* sheet = visibleNamed(tree, "editorSetupSheet");
    ASSERT_TRUE(sheet);
    EXPECT_DOUBLE_EQ((*sheet)["width"].get<double>(), 560);
    const auto texts = visibleTexts(*sheet);
    // On failure the message lists every visible text of the sheet, which shows at once whether
    // the wording changed or the item is missing.
    for (const auto& t : c.present) EXPECT_TRUE(has(texts, t)) << t << "\n" << ::testing::PrintToString(texts);
    for (const auto& t : c.absent) EXPECT_FALSE(has(texts, t)) << t;
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string("Not installed")), c.notInstalled);
    // The sign-in step sets the command apart inside its sentence.
    if (c.scene == "56-editor-not-signed-in") {
      const JSONValue* step = visibleNamed(*sheet, "signInStep");
      ASSERT_TRUE(step);
      // Although the command is set apart, the step must still read as one whole sentence in a
      // single text.
      EXPECT_TRUE(has(visibleTexts(*step), "Open a terminal, run claude, and sign in."))
          << ::testing::PrintToString(visibleTexts(*step));
    }
  }
}

// A reader is told the chosen card as selected, as a button and not as a
// checked box, and the others as neither; each card names its program, and
// Claude Code's and Codex's draw their pictures 20 square beside the name.
TEST(RunsScenes, TheSetUpSheetsChosenCardIsToldAsSelectedAndTheCardsDrawTheirPictures) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "56-editor-setup");
  struct Case {
    const char* card;
    const char* name;
    bool selected;
    bool picture;
  };
  // The first card is the chosen one. Gemini's is expected to draw no picture, so its absence is
  // checked rather than passed over.
  for (const Case& c : {Case{"card-claudeCode", "Claude Code", true, true}, Case{"card-codex", "Codex", false, true},
                        Case{"card-gemini", "Gemini CLI", false, false}}) {
    SCOPED_TRACE(c.card);
    const JSONValue* card = visibleNamed(tree, c.card);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->value("accessibleName", ""), c.name);
    EXPECT_EQ(card->value("accessibleSelected", false), c.selected);
    // Defaults to false when the tree has no such key, so a card that isn't checkable at all
    // passes too.
    EXPECT_FALSE(card->value("accessibleChecked", false));
    const JSONValue* picture = nullptr;
    walkVisible(*card, [&](const JSONValue& node) {
      // The picture is known by carrying the program's name for a reader. The card carries the
      // same name and is the first node visited, so it must be left out or it would be taken for
      // its own picture.
      if (&node != card && node.value("accessibleName", "") == c.name) picture = &node;
    });
    if (!c.picture) {
      EXPECT_FALSE(picture) << "Gemini CLI has no picture";
      // The size checks below need a picture, so the case ends here for a program without one.
      continue;
    }
    ASSERT_TRUE(picture) << "the card draws no picture of its program";
    EXPECT_DOUBLE_EQ(picture->value("width", 0.0), 20);
    EXPECT_DOUBLE_EQ(picture->value("height", 0.0), 20);
  }
}

// Checks the settings part for its card, its two rows and its line heights, then the note in the
// sheet, and last the spacing of the sign-in step, which needs a scene of its own.
TEST(RunsScenes, TheSetUpSheetsSettingsAreSettingsRowsOnTheKitsCard) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "56-editor-setup");
  const JSONValue* settings = visibleNamed(tree, "setupSettings");
  ASSERT_TRUE(settings);
  const JSONValue* card = visibleNamed(*settings, "systemCardBackground");
  ASSERT_TRUE(card) << "the settings stand on no card of the kit's";
  // The subtle line laid over the card's own fill.
  const QColor fill(QString::fromStdString(card->value("color", "")));
  // Qt reads the first two digits as alpha: 0x14 is 20 of 255, so white at about 8 per cent laid
  // over the fill.
  const QColor expected = Gate::over(QColor(QStringLiteral("#14ffffff")), fill);
  const QColor border(QString::fromStdString(card->value("borderColor", "")));
  // The tree's colours are whole bytes: a step either way is rounding.
  EXPECT_LE(std::abs(border.red() - expected.red()) + std::abs(border.green() - expected.green()) +
                std::abs(border.blue() - expected.blue()) + std::abs(border.alpha() - expected.alpha()),
            3)
      << border.name(QColor::HexArgb).toStdString() << " for " << expected.name(QColor::HexArgb).toStdString();
  // Each text is kept with its drawn height, so that wording and line height can be checked from a
  // single walk.
  std::vector<std::pair<std::string, double>> labels, details;
  int hairlines = 0;
  walkVisible(*settings, [&](const JSONValue& node) {
    const std::string name = node.value("objectName", "");
    if (name == "rowLabel") labels.emplace_back(node.value("text", ""), node.value("height", 0.0));
    if (name == "rowDetail") details.emplace_back(node.value("text", ""), node.value("height", 0.0));
    if (name == "rowHairline") ++hairlines;
  });
  // The settings rows' web-style lines of 1.45 at the label's 13 points:
  // the 13-point line (16) and 13 × (1.45 − 1.19) more.
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].first, "Start work");
  EXPECT_EQ(labels[1].first, "Speed and quality");
  // 13 × 0.26 is 3.38, so each label is expected to be 19.38 high. The small tolerance leaves room
  // for fractions but not for a plain 16-point line.
  for (const auto& label : labels) EXPECT_NEAR(label.second, 16 + 13 * 0.26, 0.01) << label.first;
  // Two labels but one detail: just one of the rows explains its setting, and the text is about
  // speed and quality.
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(details[0].first,
            "The editor takes its time cutting and answering notes, and moves quickly through the rest.");
  EXPECT_EQ(hairlines, 1);  // between the rows, not above the first
  const JSONValue* sheet = visibleNamed(tree, "editorSetupSheet");
  ASSERT_TRUE(sheet);
  const JSONValue* note = visibleNamed(*sheet, "groupNote");
  ASSERT_TRUE(note) << "the sheet's note is no settings note";
  EXPECT_EQ(note->value("text", ""),
            "Change the speed and quality anytime the editor isn’t working, from the editor button at the top of the "
            "window.");

  // The sign-in step's words leave at least 8 points, with the row's 10 either side, before its buttons.
  const JSONValue signIn = drawn(run, "56-editor-not-signed-in");
  const JSONValue* words = visibleNamed(signIn, "signInWords");
  const JSONValue* again = visibleNamed(signIn, "checkSignInAgain");
  ASSERT_TRUE(words && again);
  // The 28 is 8 for the least gap and 10 on either side of it. If the words end at 300, say, the
  // button may start no earlier than 327.5, the half point being allowed for rounding.
  EXPECT_LE((*words)["x"].get<double>() + (*words)["width"].get<double>() + 28, (*again)["x"].get<double>() + 0.5);
}

}  // namespace korvessan::testing::runsscenestests
