// The styles scenes drawn by the real executable, read back with ffprobe and
// through their item trees.

#include "app/kit/Gate.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <QColor>

#include <gtest/gtest.h>

#include <tuple>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Walks the tree depth first, a parent before its children, and adds a pointer for each node that
// keep accepts, the starting node included. A node whose "visible" is false or missing ends the
// walk there, so a visible child of a hidden parent isn't found. The pointers lead into the tree
// passed in, so that tree must outlive them.
void collect(const JSONValue& node, const std::function<bool(const JSONValue&)>& keep,
             std::vector<const JSONValue*>& out) {
  if (!node.value("visible", false)) return;
  if (keep(node)) out.push_back(&node);
  // A leaf may come without a "children" key, and a const lookup mustn't ask for a key that is
  // missing.
  if (node.contains("children"))
    for (const auto& child : node["children"]) collect(child, keep, out);
}

// Matches the whole objectName and gives the items in the tree's order. No match gives an empty
// vector, which is why the tests assert the size before they read [0].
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
      tree,
      [](const JSONValue& n) {
        const std::string type = n.value("type", "");
        // Empty texts are dropped here, so the front of textsOf is the first text with words in
        // it, not a blank placeholder.
        return (type == "Text" || type == "GateText") && !n.value("text", "").empty();
      },
      found);
  std::vector<std::string> out;
  for (const auto* n : found) out.push_back(n->value("text", ""));
  return out;
}

// Compares whole texts: "Keep as a rule" isn't found inside a longer sentence.
bool shows(const JSONValue& tree, const std::string& text) {
  for (const auto& t : textsOf(tree))
    if (t == text) return true;
  return false;
}

// Whether the desktop's scroll indicator stands on the scroll view.
bool holdsDesktopIndicator(const JSONValue& view) {
  bool found = false;
  // Asks for the type alone, whether or not the node is visible. The earlier result is or-ed in,
  // so a later node can't undo a find.
  each(view, [&](const JSONValue& node) { found = found || node.value("type", "") == "KitScrollIndicator"; });
  return found;
}

TEST(StyleScenes, KeepingASuggestedRuleInEveryFilm) {
  SnapshotRun run;
  // The scene stays in a variable for the whole test because the pointers found below lead into
  // its tree.
  const DrawnScene drawn = run.draw("keep-rule");
  EXPECT_EQ(drawn.size, "380x260");
  const JSONValue& root = drawn.tree;
  EXPECT_TRUE(shows(root, "Keep as a rule"));
  const auto field = visibleNamed(root, "keepRuleText");
  // An ASSERT rather than an EXPECT: it ends the test here, where field[0] on an empty vector
  // would be undefined.
  ASSERT_EQ(field.size(), 1u);
  EXPECT_EQ(field[0]->value("text", ""), "Text never covers my face.");
  // The answer asked for the house style: "Every film" is the one chosen.
  std::vector<std::pair<std::string, bool>> segments;
  for (const auto* choice : visibleNamed(root, "keepRuleStyle")) {
    std::vector<const JSONValue*> found;
    collect(
        *choice,
        [](const JSONValue& n) {
          // A segment is known by carrying a "selected" key, whatever its value. Text items are
          // left out, so a label with that key isn't counted as a second segment.
          return n.contains("selected") && n.value("type", "") != "Text" && n.value("type", "") != "GateText";
        },
        found);
    for (const auto* segment : found) {
      const auto words = textsOf(*segment);
      // A segment without words is kept as "", so it fails the comparison below by its label
      // instead of calling front() on an empty vector.
      segments.emplace_back(words.empty() ? "" : words.front(), segment->value("selected", false));
    }
  }
  // Labels, order and choice are compared in one go, so an extra segment or a second selected one
  // fails too.
  EXPECT_EQ(segments,
            (std::vector<std::pair<std::string, bool>>{{"Desk + Screen films", false}, {"Every film", true}}));
  const auto explanation = visibleNamed(root, "keepRuleExplanation");
  ASSERT_EQ(explanation.size(), 1u);
  EXPECT_EQ(explanation[0]->value("text", ""),
            "It goes into your house style. Every film follows it, unless its style says otherwise.");
  const auto keep = visibleNamed(root, "keepRuleKeep");
  ASSERT_EQ(keep.size(), 1u);
  // The fallback is 0.0, so an item that reports no opacity fails instead of passing as fully
  // shown.
  EXPECT_EQ(keep[0]->value("opacity", 0.0), 1.0) << "the suggested words can be kept";
  // At the top, centred, on the system's popover card, the popover's size.
  const auto card = visibleNamed(root, "keepRuleBackground");
  const auto popover = visibleNamed(root, "keepRuleBody");
  ASSERT_EQ(card.size(), 1u);
  ASSERT_EQ(popover.size(), 1u);
  EXPECT_EQ(card[0]->value("type", ""), "SystemPopBackground");
  // The two fallbacks differ, -1 and -2, so a key missing from both items can't pass as equal.
  for (const char* key : {"x", "y", "width", "height"})
    EXPECT_DOUBLE_EQ(card[0]->value(key, -1.0), popover[0]->value(key, -2.0)) << key;
  EXPECT_DOUBLE_EQ(popover[0]->value("y", -1.0), 0);
  // Centred means the gap on the left equals the one on the right: x = 380 - (x + width), or 2x +
  // width = 380. A popover 320 wide would stand at x 30, as 60 + 320 = 380.
  EXPECT_DOUBLE_EQ(popover[0]->value("x", -1.0) * 2 + popover[0]->value("width", 0.0), 380);
}

TEST(StyleScenes, AStyleFromALinkAndAFile) {
  SnapshotRun run;
  const DrawnScene drawn = run.draw("style-from-video");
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
  // The file's name runs to the field's 10 inset, where a long one is cut.
  const auto fileRows = visibleNamed(root, "fileRow");
  ASSERT_EQ(fileRows.size(), 1u);
  // Compares right edges. In a row at x 20 and 500 wide, which ends at 520, the name would have to
  // end at 510.
  EXPECT_NEAR(files[0]->value("x", 0.0) + files[0]->value("width", 0.0),
              fileRows[0]->value("x", 0.0) + fileRows[0]->value("width", 0.0) - 10, 0.01);
  // The file's symbol stands on the middle of its name's line.
  const auto icons = visibleNamed(root, "fileIcon");
  ASSERT_EQ(icons.size(), 1u);
  // With equal heights, items aligned at their tops would share a middle as well, and the next
  // check would prove nothing. An icon 12 high beside a name 20 high at y 100 has to stand at y
  // 104 for both middles to be 110; at y 100 its middle would be 106.
  ASSERT_NE(icons[0]->value("height", 0.0), files[0]->value("height", 0.0));
  EXPECT_NEAR(icons[0]->value("y", 0.0) + icons[0]->value("height", 0.0) / 2,
              files[0]->value("y", 0.0) + files[0]->value("height", 0.0) / 2, 0.5);
  // Two, to go with the one link and the one file found above.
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
  const DrawnScene drawn = run.draw("66-brief-style-list");
  EXPECT_EQ(drawn.size, "460x420");
  const JSONValue& root = drawn.tree;
  EXPECT_TRUE(holdsDesktopIndicator(named(root, "styleList"))) << "the rows scroll without the desktop's indicator";
  struct Row {
    std::string title;
    bool checked;
    bool highlighted;
    // Compares member by member. The vector comparison below needs it, as a plain struct has no ==
    // of its own.
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows;
  for (const auto* row : visibleNamed(root, "styleRow")) {
    const auto words = textsOf(*row);
    // The check mark fades in and out rather than leaving the row.
    const auto check = visibleNamed(*row, "styleCheck");
    // The check stays in the tree while faded out, so finding it isn't enough: only full opacity
    // counts as checked. A row counts as highlighted when its colour is anything but fully
    // transparent. A row with no colour reads as "" and so counts as highlighted, which would fail
    // the three unchosen rows.
    rows.push_back({words.empty() ? "" : words.front(), check.size() == 1 && check[0]->value("opacity", 0.0) == 1.0,
                    row->value("color", "") != "#00000000"});
  }
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows, (std::vector<Row>{{"None", false, false},
                                    {"Desk + Screen", false, false},
                                    {"Desk Talk", true, true},
                                    {"Long Walk", false, false}}));
  EXPECT_TRUE(shows(root, "3 graphics · 1 transition · 2 sounds · a look"));
  // A row's texts end 20 inside it: the row's 10 before the flexible space
  // after them, and its 10 of padding.
  for (const auto* row : visibleNamed(root, "styleRow")) {
    std::vector<const JSONValue*> texts;
    // Collects the nodes themselves because their positions are needed, which textsOf doesn't
    // give. Empty texts are kept here and have to meet the same edge.
    collect(
        *row, [](const JSONValue& n) { return n.value("type", "") == "Text" || n.value("type", "") == "GateText"; },
        texts);
    ASSERT_FALSE(texts.empty());
    for (const JSONValue* text : texts) {
      SCOPED_TRACE(text->value("text", ""));
      // In a row at x 10 and 440 wide, which ends at 450, the texts would have to end at 430.
      EXPECT_NEAR(text->value("x", 0.0) + text->value("width", 0.0),
                  row->value("x", 0.0) + row->value("width", 0.0) - 20, 0.01);
    }
  }
}

TEST(StyleScenes, TheCutRoomAfterARuleWasSuggested) {
  SnapshotRun run;
  const DrawnScene drawn = run.draw("changes-keep-rule");
  EXPECT_EQ(drawn.size, "1440x900");
  // Note 1's answer is accepted; the rest still to look at.
  const auto count = visibleNamed(drawn.tree, "answeredCount");
  ASSERT_EQ(count.size(), 1u);
  // The escape is the middle dot that other texts in these tests write as it is.
  EXPECT_EQ(count[0]->value("text", ""), "6 to look at \u00B7 1 done");
}

// The first visible item of that name's text, "" when there is none.
std::string textOf(const JSONValue& tree, const std::string& name) {
  const auto found = visibleNamed(tree, name);
  // An item that is there with an empty text gives "" as well, so this can't prove that an item is
  // missing. The tests count visibleNamed for that.
  return found.empty() ? "" : found.front()->value("text", "");
}

// Each visible group's label, in order.
std::vector<std::string> groupLabels(const JSONValue& tree, const std::string& name) {
  std::vector<std::string> out;
  // A group without a label keeps its place in the list as "", so the labels after it don't move
  // up unnoticed.
  for (const auto* group : visibleNamed(tree, name)) out.push_back(textOf(*group, "groupLabel"));
  return out;
}

// Unlike textOf it takes all the visible matches, empty texts included. Comparing it with a list
// of one therefore checks the words and that the item is there just once.
std::vector<std::string> namedTexts(const JSONValue& tree, const std::string& name) {
  std::vector<std::string> out;
  for (const auto* item : visibleNamed(tree, name)) out.push_back(item->value("text", ""));
  return out;
}

TEST(StyleScenes, TheStylesSettings) {
  SnapshotRun run;
  const DrawnScene drawn = run.draw("65-settings-styles");
  EXPECT_EQ(drawn.size, "940x789");
  const JSONValue& root = drawn.tree;
  const auto house = visibleNamed(root, "houseRow");
  ASSERT_EQ(house.size(), 1u);
  // Searched inside the house row and not from the root, because the style rows have a "rowDetail"
  // too.
  EXPECT_EQ(textOf(*house[0], "rowDetail"), "2 rules every film follows. A film’s style wins where it says otherwise.");
  std::vector<std::string> styles;
  for (const auto* row : visibleNamed(root, "styleRow")) styles.push_back(textOf(*row, "rowLabel"));
  EXPECT_EQ(styles, (std::vector<std::string>{"Desk + Screen", "Desk Talk", "Long Walk"}));
  bool found = false;
  // Looks for a part of the detail, since the summary stands above this line in the same text. One
  // row that holds it is enough.
  for (const auto* row : visibleNamed(root, "styleRow"))
    found = found || textOf(*row, "rowDetail").find("1 rule · 1 graphic · 1 music track") != std::string::npos;
  EXPECT_TRUE(found) << "a style's holds line under its summary";
  EXPECT_EQ(textOf(root, "folderShown"), "~/Videos/Korvessan/Styles");
  EXPECT_EQ(visibleNamed(root, "noStyles").size(), 0u);
  EXPECT_EQ(namedTexts(root, "newStyle"), std::vector<std::string>{"New Style"}) << "below the group, once";
  EXPECT_EQ(visibleNamed(root, "settingsBackBar").size(), 0u) << "the pane has no bar of its own";
}

TEST(StyleScenes, AStylesPage) {
  SnapshotRun run;
  const DrawnScene drawn = run.draw("style-edit");
  EXPECT_EQ(drawn.size, "940x1480");
  const JSONValue& root = drawn.tree;
  EXPECT_EQ(textOf(root, "pageTitle"), "Desk + Screen");
  EXPECT_EQ(textOf(root, "pageSubtitle"),
            "Talking to camera, then showing it on screen, you in the corner when it helps.");
  EXPECT_EQ(textOf(root, "showInFiles"), "Show in Files");
  EXPECT_EQ(textOf(root, "moveToTrash"), "Move to Trash…");
  EXPECT_EQ(groupLabels(root, "ruleGroup"), (std::vector<std::string>{"Pace", "Picture", "Layouts", "Captions"}));
  EXPECT_EQ(groupLabels(root, "addingGroup"), std::vector<std::string>{"Another rule"});
  // The layouts have to come in this order, as vectors compare place by place.
  EXPECT_EQ(namedTexts(root, "layoutName"), (std::vector<std::string>{"Talking", "Showing", "Detail"}));
  for (const char* line : {"Slide, 8 frames, whoosh under it", "Glint, 10 frames, whoosh under it",
                           "Punch in 1–1.15× on jump cuts", "Emphasis 1.32×", "4 graphics · 2 sounds · a look"})
    EXPECT_TRUE(shows(root, line)) << line;
  for (const char* absent : {"How one runs", "Examples", "Learned from"}) EXPECT_FALSE(shows(root, absent)) << absent;
  EXPECT_EQ(visibleNamed(root, "pageFoot").size(), 0u) << "a saved style saves itself";
}

TEST(StyleScenes, TheHouseStylesPage) {
  SnapshotRun run;
  const DrawnScene drawn = run.draw("style-house");
  EXPECT_EQ(drawn.size, "940x640");
  const JSONValue& root = drawn.tree;
  EXPECT_EQ(textOf(root, "pageTitle"), "House style");
  EXPECT_EQ(textOf(root, "houseNote"),
            "Every film follows these, under whatever style it’s cut in. Where a film’s style says otherwise, the "
            "style wins; your notes and the brief win over both.");
  EXPECT_EQ(groupLabels(root, "ruleGroup"), (std::vector<std::string>{"Graphics", "Captions"}));
  // A count of zero covers an item that isn't in the tree and one hidden by itself or by a parent,
  // as collect passes over both.
  EXPECT_EQ(visibleNamed(root, "pageSubtitle").size(), 0u);
  EXPECT_EQ(visibleNamed(root, "showInFiles").size(), 0u);
  EXPECT_EQ(visibleNamed(root, "moveToTrash").size(), 0u);
  EXPECT_EQ(visibleNamed(root, "styleParts").size(), 0u);
  EXPECT_EQ(visibleNamed(root, "aboutGroup").size(), 0u);
}

TEST(StyleScenes, TheNewStyleSheet) {
  SnapshotRun run;
  const DrawnScene drawn = run.draw("style-new");
  EXPECT_EQ(drawn.size, "640x560");
  const JSONValue& root = drawn.tree;
  EXPECT_TRUE(holdsDesktopIndicator(named(root, "sheetScroller")))
      << "the sheet scrolls without the desktop's indicator";
  EXPECT_EQ(textOf(root, "title"), "New style");
  EXPECT_EQ(textOf(root, "namePlaceholder"), "Desk Talk");
  EXPECT_EQ(textOf(root, "summaryPlaceholder"), "Quick explainers: 3-second shots, punch-ins, bold captions.");
  EXPECT_EQ(groupLabels(root, "addingGroup"), std::vector<std::string>{"Your first rule"});
  const auto make = visibleNamed(root, "makeStyle");
  ASSERT_EQ(make.size(), 1u);
  EXPECT_EQ(make[0]->value("text", ""), "Make Style");
  // Here the fallback is 1.0, the reverse of the checks for full opacity, so that a missing value
  // fails this one too.
  EXPECT_LT(make[0]->value("opacity", 1.0), 1.0) << "no name, no style";
  EXPECT_EQ(visibleNamed(root, "styleParts").size(), 0u);
}

TEST(StyleScenes, AStyleLearnedFromTwoVideos) {
  SnapshotRun run;
  const DrawnScene drawn = run.draw("style-learned");
  EXPECT_EQ(drawn.size, "940x1500");
  const JSONValue& root = drawn.tree;
  EXPECT_EQ(textOf(root, "pageTitle"), "Fast Talk");
  EXPECT_EQ(namedTexts(root, "sectionTime"), (std::vector<std::string>{"0:00–0:08", "about 90 s"}));
  EXPECT_EQ(namedTexts(root, "exampleText"),
            (std::vector<std::string>{
                "Three words at a time, yellow, in the lower third.", "A punch-in on the joke, out on the next cut.",
                "The screen full, the face in a round corner.", "The result in the first second, before a word."}));
  const auto sources = visibleNamed(root, "partsSources");
  ASSERT_EQ(sources.size(), 1u);
  std::vector<std::string> titles;
  // Read from within the sources part, so a "rowLabel" elsewhere on the page can't slip into the
  // titles.
  for (const auto& label : namedTexts(*sources[0], "rowLabel")) titles.push_back(label);
  EXPECT_EQ(titles, (std::vector<std::string>{"How I edit talking videos", "My desk setup, cut fast"}));
  EXPECT_EQ(visibleNamed(*sources[0], "openSource").size(), 2u);
  EXPECT_TRUE(shows(root, "4 stills"));
  // Counts the pictures themselves; the line before checks only the words that announce them.
  EXPECT_EQ(visibleNamed(root, "exampleStill").size(), 4u);
}

// Scenes whose views are still to come draw at their sizes and say so.
}  // namespace

// The styles views' symbols at the sizes and weights their rows give them:
// the list's search medium and its check bold, the brief's field medium with
// a semibold chevron, New Style's plus semibold, a chosen file's at the
// label's 12.5.
TEST(StyleScenes, TheSymbolsTakeTheirSizesAndWeights) {
  SnapshotRun run;
  // One run draws the five scenes of this test. Each is kept in its own variable for as long as
  // pointers into its tree are in use.
  const DrawnScene list = run.draw("66-brief-style-list");
  ASSERT_EQ(visibleNamed(list.tree, "styleSearchIcon").size(), 1u);
  EXPECT_EQ(visibleNamed(list.tree, "styleSearchIcon")[0]->value("fontWeight", 0), 500);
  const auto checks = visibleNamed(list.tree, "styleCheck");
  // Without this, a list with no checks would run the loop zero times and pass with nothing
  // tested.
  ASSERT_FALSE(checks.empty());
  for (const auto* check : checks) EXPECT_EQ(check->value("fontWeight", 0), 700);

  const DrawnScene brief = run.draw("03-brief");
  // The last number is the font weight: 500 is medium and 600 semibold.
  for (const auto& [name, pixels, weight] : std::vector<std::tuple<std::string, double, int>>{
           {"styleFieldIcon", 12, 500}, {"styleFieldChevron", 9, 600}, {"newStylePlus", 10, 600}}) {
    SCOPED_TRACE(name);
    const auto found = visibleNamed(brief.tree, name);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_DOUBLE_EQ(found[0]->value("fontPixels", 0.0), pixels);
    EXPECT_EQ(found[0]->value("fontWeight", 0), weight);
  }
  // The chevron takes the field's label ink, the primary.
  const auto chevron = visibleNamed(brief.tree, "styleFieldChevron");
  ASSERT_EQ(chevron.size(), 1u);
  // Compared as colour values, not as strings, so "#112233" and "#ff112233" count as the same ink.
  // The expected value is read from Gate, so the test follows the palette when it changes.
  EXPECT_EQ(QColor(QString::fromStdString(chevron[0]->value("color", ""))).rgba(),
            Gate().property("text").toMap().value("primary").value<QColor>().rgba());

  const DrawnScene sheet = run.draw("style-from-video");
  const auto files = visibleNamed(sheet.tree, "fileIcon");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_DOUBLE_EQ(files[0]->value("fontPixels", 0.0), 12.5);

  // The icon-only buttons of a style's page: a rule's trash and a source's
  // link, each in the system font at its size, regular.
  for (const auto& [scene, button, pixels] : std::vector<std::tuple<std::string, std::string, double>>{
           {"style-edit", "removeRule", 11}, {"style-learned", "openSource", 12}}) {
    SCOPED_TRACE(button);
    // Drawn inside the loop, so the tree lives until the end of this turn, as long as the buttons
    // and icons that lead into it.
    const DrawnScene page = run.draw(scene);
    const auto buttons = visibleNamed(page.tree, button);
    ASSERT_FALSE(buttons.empty());
    for (const auto* found : buttons) {
      std::vector<const JSONValue*> icons;
      // Looks inside the one button, where exactly one icon must be found; icons elsewhere on the
      // page don't count.
      collect(
          *found, [](const JSONValue& n) { return n.value("type", "") == "KitIcon"; }, icons);
      ASSERT_EQ(icons.size(), 1u);
      EXPECT_DOUBLE_EQ(icons[0]->value("fontPixels", 0.0), pixels);
      EXPECT_EQ(icons[0]->value("fontWeight", 0), 400);
    }
  }
}
