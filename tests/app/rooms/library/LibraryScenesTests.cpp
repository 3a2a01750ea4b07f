// The library's scenes drawn by the real executable, read back with ffprobe
// and through their item trees.

#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace korvessan::testing::libraryscenestests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

using Texts = std::vector<std::string>;

// Walks the tree depth first, a parent before its children. A hidden item ends the walk there, so
// its children are left out even if they are marked visible. An item without the "visible" key
// counts as hidden. The pointers lead into the tree, which has to outlive them.
void collect(const JSONValue& node, const std::function<bool(const JSONValue&)>& keep,
             std::vector<const JSONValue*>& out) {
  if (!node.value("visible", false)) return;
  if (keep(node)) out.push_back(&node);
  if (node.contains("children"))
    for (const auto& child : node["children"]) collect(child, keep, out);
}

// Returns the matches in tree order, the given item included if it has the name. Don't pass a
// temporary tree, because the pointers would outlive it.
std::vector<const JSONValue*> visibleNamed(const JSONValue& tree, const std::string& name) {
  std::vector<const JSONValue*> out;
  collect(
      tree, [&](const JSONValue& n) { return n.value("objectName", "") == name; }, out);
  return out;
}

// Gathers what can be read on the screen: the text of three item types, leaving out empty ones.
// The "text" property of a button isn't taken, but the text item inside it is.
Texts textsOf(const JSONValue& tree) {
  std::vector<const JSONValue*> found;
  collect(
      tree,
      [](const JSONValue& n) {
        const std::string type = n.value("type", "");
        return (type == "Text" || type == "GateText" || type == "TextEdit") && !n.value("text", "").empty();
      },
      found);
  Texts out;
  for (const auto* n : found) out.push_back(n->value("text", ""));
  return out;
}

// Compares whole texts, so "Search" isn't found inside a longer sentence.
bool shows(const JSONValue& tree, const std::string& text) {
  for (const auto& t : textsOf(tree))
    if (t == text) return true;
  return false;
}

// The one visible item of that name, or a failure.
const JSONValue& only(const JSONValue& tree, const std::string& name) {
  // Static, so that the reference returned after a failure stays valid. It is an empty object and
  // not null, so the caller's value() calls give their defaults and the test can go on to its
  // other checks.
  static const JSONValue none = JSONValue::object();
  const auto found = visibleNamed(tree, name);
  EXPECT_EQ(found.size(), 1u) << name;
  return found.size() == 1 ? *found[0] : none;
}

Texts cardNames(const JSONValue& tree) {
  Texts out;
  // Each name is looked up inside its own card, so a card without a name, or with two, fails the
  // test.
  for (const auto* card : visibleNamed(tree, "libraryCard"))
    out.push_back(only(*card, "libraryCardName").value("text", ""));
  return out;
}

TEST(LibraryScenes, TheWindowOnTheBuiltInsOnly) {
  SnapshotRun run;
  // The scene is kept in a variable because the references and pointers taken below lead into its
  // tree.
  const DrawnScene drawn = run.draw("library");
  EXPECT_EQ(drawn.size, "1180x760");
  const JSONValue& root = drawn.tree;
  EXPECT_EQ(only(root, "libraryTitle").value("text", ""), "Library");
  EXPECT_TRUE(shows(root, "Search"));
  const JSONValue& add = only(root, "libraryAdd");
  EXPECT_EQ(add.value("text", ""), "Add Sounds or Images…");
  EXPECT_EQ(add.value("help", ""), "Music, sound effects, logos and stills, kept for every film.");
  const JSONValue& learn = only(root, "libraryLearn");
  EXPECT_EQ(learn.value("text", ""), "Learn a Technique…");
  // No film is open in this scene, so the button is disabled and its help says what to do first.
  EXPECT_TRUE(learn.value("disabled", false));
  EXPECT_EQ(learn.value("help", ""), "Open a film to learn a technique into it.");
  EXPECT_EQ(textsOf(only(root, "libraryKinds")),
            (Texts{"All", "Transitions", "Moves", "Effects", "Sounds", "Images", "Learned"}));
  const Texts cards = cardNames(root);
  // Ends the test when there are too few cards, since the next two lines read them by index.
  ASSERT_GE(cards.size(), 2u);
  EXPECT_EQ(cards[0], "Dissolve");
  EXPECT_EQ(cards[1], "Dip to black");
  // The default is true, so a card that doesn't report "selected" fails too. No card is selected,
  // yet the pane further down shows Dissolve, the first of them.
  for (const auto* card : visibleNamed(root, "libraryCard")) EXPECT_FALSE(card->value("selected", true));
  // A card's summary always takes two of its 12-point lines, one line of
  // words or two.
  const auto summaries = visibleNamed(root, "cardSummary");
  ASSERT_FALSE(summaries.empty());
  for (const auto* summary : summaries) EXPECT_EQ(summary->value("height", 0.0), 2 * 15) << summary->value("text", "");
  const JSONValue& detail = only(root, "libraryDetail");
  // The pane is 340 wide at the window's trailing edge, its line laid over
  // its leading edge, taking none of its width.
  const JSONValue& window = only(root, "libraryWindow");
  EXPECT_DOUBLE_EQ(detail.value("width", 0.0), 340);
  // For a window that starts at 0 and is 1180 wide, the pane has to start at 840. The edge line
  // has the same x, so it lies on the pane and not beside it.
  EXPECT_DOUBLE_EQ(detail.value("x", 0.0), window.value("x", 0.0) + window.value("width", 0.0) - 340);
  const JSONValue& edge = only(root, "libraryPaneEdge");
  EXPECT_DOUBLE_EQ(edge.value("x", 0.0), detail.value("x", 0.0));
  EXPECT_DOUBLE_EQ(edge.value("width", 0.0), 1);
  EXPECT_EQ(only(detail, "libraryDetailName").value("text", ""), "Dissolve");
  EXPECT_EQ(only(detail, "libraryDetailLine").value("text", ""), "Korvessan’s own transition");
  EXPECT_EQ(only(detail, "libraryDetailSummary").value("text", ""), "One shot fades through into the next.");
  // The text for naming this card in a note is "@" followed by its name.
  EXPECT_EQ(only(detail, "libraryDetailMention").value("text", ""), "@Dissolve");
  EXPECT_TRUE(visibleNamed(root, "libraryProblem").empty());
}

// The search field's placeholder lies over the field's leading edge, 10 in
// at each side, in the body font and the disabled colour, on one line.
TEST(LibraryScenes, TheSearchPlaceholderStandsTenInsideTheField) {
  SnapshotRun run;
  const DrawnScene drawn = run.draw("library");
  const JSONValue& field = only(drawn.tree, "librarySearch");
  std::vector<const JSONValue*> words;
  // The placeholder is looked up by its type and words. Exactly one may be there, so a second
  // visible "Search" in the window would fail the test.
  collect(
      drawn.tree,
      [](const JSONValue& n) {
        return (n.value("type", "") == "Text" || n.value("type", "") == "GateText") && n.value("text", "") == "Search";
      },
      words);
  ASSERT_EQ(words.size(), 1u);
  const JSONValue& placeholder = *words[0];
  EXPECT_DOUBLE_EQ(placeholder.value("x", 0.0), field.value("x", 0.0) + 10);
  // An upper limit and not an equality, because the words may be narrower than the room they have.
  EXPECT_LE(placeholder.value("x", 0.0) + placeholder.value("width", 0.0),
            field.value("x", 0.0) + field.value("width", 0.0) - 10);
  EXPECT_EQ(placeholder.value("fontPixels", 0.0), 13);
  EXPECT_EQ(placeholder.value("lineCount", 0), 1);
}

TEST(LibraryScenes, EmptyShelvesSaySoWithoutADetail) {
  SnapshotRun run;
  struct Case {
    std::string scene;
    std::string title;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"library-sounds", "No sounds yet",
       "Drop music and sound effects here. They’re kept for every film, and a note names one with @."},
      {"library-images", "No images yet",
       "Drop logos and stills here. They’re kept for every film, and a note names one with @."},
  };
  // One run draws both scenes, and the trace adds the scene's name to any failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    const DrawnScene drawn = run.draw(c.scene);
    EXPECT_EQ(drawn.size, "1180x760");
    EXPECT_EQ(only(drawn.tree, "libraryEmptyTitle").value("text", ""), c.title);
    EXPECT_EQ(only(drawn.tree, "libraryEmptyLine").value("text", ""), c.line);
    EXPECT_TRUE(cardNames(drawn.tree).empty());
    // With no card to show, the detail pane has to be gone and not just empty. The text about the
    // empty shelf also stands without the item libraryNothing.
    EXPECT_TRUE(visibleNamed(drawn.tree, "libraryDetail").empty());
    EXPECT_TRUE(visibleNamed(drawn.tree, "libraryNothing").empty());
  }
}

TEST(LibraryScenes, TheMentionListForGr) {
  SnapshotRun run;
  const DrawnScene drawn = run.draw("mention-list");
  EXPECT_EQ(drawn.size, "360x230");
  Texts rows;
  std::vector<bool> lit;
  // The loop has no fixed end: it stops at the first number without a row. With three rows it
  // looks for mentionRow-3, finds nothing and leaves. Rows therefore have to be numbered from 0
  // without gaps.
  for (int i = 0;; ++i) {
    const auto row = visibleNamed(drawn.tree, "mentionRow-" + std::to_string(i));
    if (row.empty()) break;
    rows.push_back(only(*row[0], "mentionRowName").value("text", ""));
    lit.push_back(row[0]->value("lit", false));
  }
  // "Grid flash" begins with "gr" and comes first. "Film grain" and "Pixel grid" hold it further
  // in and follow. The first row is the lit one when the list opens.
  EXPECT_EQ(rows, (Texts{"Grid flash", "Film grain", "Pixel grid"}));
  EXPECT_EQ(lit, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(only(drawn.tree, "mentionHintLibrary").value("text", ""), "Window › Library");
  // At the top, centred, on the system's popover card, the list's size.
  const JSONValue& card = only(drawn.tree, "mentionListBackground");
  const JSONValue& list = only(drawn.tree, "mentionListScene");
  EXPECT_EQ(card.value("type", ""), "SystemPopBackground");
  // The two defaults differ, so a key missing from both items fails instead of comparing as equal.
  for (const char* key : {"x", "y", "width", "height"})
    EXPECT_DOUBLE_EQ(card.value(key, -1.0), list.value(key, -2.0)) << key;
  EXPECT_DOUBLE_EQ(list.value("y", -1.0), 0);
  // The item is centred when the space on its left equals that on its right, so twice x plus the
  // width gives the scene's 360.
  EXPECT_DOUBLE_EQ(list.value("x", -1.0) * 2 + list.value("width", 0.0), 360);
}

TEST(LibraryScenes, ANoteAndTheChipsOfWhatItNames) {
  SnapshotRun run;
  const DrawnScene drawn = run.draw("mention-note");
  EXPECT_EQ(drawn.size, "460x330");
  const std::string note =
      "Put @Felt piano bed under the open, out on @2A Take 3. @Channel mark in the corner from @Scene 2 on, and a "
      "@Whip into the talking head.";
  // The editor and the finished note have to show the same words, with the names still in their
  // "@" form.
  EXPECT_EQ(only(only(drawn.tree, "mentionNoteField"), "noteEditor").value("text", ""), note);
  EXPECT_EQ(only(drawn.tree, "mentionNoteText").value("text", ""), note);
  // The words read in the 13-point system font, each line 18.85 from the
  // next (13 × 1.45), the chips 14 under them.
  const JSONValue& shown = only(drawn.tree, "mentionNoteText");
  EXPECT_DOUBLE_EQ(shown.value("fontPixels", 0.0), 13);
  const int lines = shown.value("lineCount", 0);
  // With a single line the height check would say little about the spacing. Two lines, for
  // example, have to come to 37.7, give or take 1.
  ASSERT_GT(lines, 1);
  EXPECT_NEAR(shown.value("height", 0.0), lines * 18.85, 1);
  EXPECT_NEAR(only(drawn.tree, "mentionChips").value("y", 0.0), shown.value("y", 0.0) + shown.value("height", 0.0) + 14,
              0.5);
  Texts names, helps;
  for (const auto* chip : visibleNamed(only(drawn.tree, "mentionChips"), "mentionChip")) {
    const Texts words = textsOf(*chip);
    // The name is the last text in a chip, after whatever else it shows. A chip without any text
    // gives an empty name, which fails the comparison below.
    names.push_back(words.empty() ? "" : words.back());
    helps.push_back(chip->value("help", ""));
  }
  // The note has five "@" names and three chips: the piano bed and the channel mark get none here.
  // The chips follow the order of the note, and "@Scene 2 on" yields "Scene 2" without the word
  // after it.
  EXPECT_EQ(names, (Texts{"2A Take 3", "Scene 2", "Whip"}));
  // The help is made of the name, the kind and the summary, as in "Scene 2: scene. The desk".
  EXPECT_EQ(helps, (Texts{"2A Take 3: take. Circled", "Scene 2: scene. The desk",
                          "Whip: transition. A fast pan smeared along its way, onto the next shot."}));
}

TEST(LibraryScenes, SettingsPagesOfTheLibrary) {
  SnapshotRun run;
  {
    const DrawnScene drawn = run.draw("settings-library-page");
    EXPECT_EQ(drawn.size, "940x789");
    EXPECT_EQ(only(drawn.tree, "barTitle").value("text", ""), "Library");
    // Inside the settings window, as the director reaches it.
    EXPECT_EQ(visibleNamed(drawn.tree, "settingsLibraryPage").size(), 1u);
    EXPECT_EQ(visibleNamed(drawn.tree, "settingsSidebar").size(), 1u);
    // The title and the detail pane of the library window must not appear here, where the settings
    // window shows the cards on a page of its own.
    EXPECT_TRUE(visibleNamed(drawn.tree, "libraryTitle").empty());
    EXPECT_TRUE(visibleNamed(drawn.tree, "libraryDetail").empty());
    const Texts cards = cardNames(drawn.tree);
    // Looks for the card anywhere in the list, so its position on this page isn't fixed by the
    // test.
    EXPECT_NE(std::find(cards.begin(), cards.end(), "Dissolve"), cards.end());
    EXPECT_TRUE(visibleNamed(drawn.tree, "makingPreview").empty()) << "sample mode makes no previews";
  }
  {
    // No "Grid flash" in the test's library: the first card's page.
    const DrawnScene drawn = run.draw("settings-library-entry");
    EXPECT_EQ(drawn.size, "940x789");
    EXPECT_EQ(only(drawn.tree, "libraryDetailName").value("text", ""), "Dissolve");
    EXPECT_EQ(visibleNamed(drawn.tree, "settingsLibraryEntryPage").size(), 1u);
    EXPECT_EQ(visibleNamed(drawn.tree, "settingsSidebar").size(), 1u);
    // The entry's page takes the place of the list of cards, while the settings sidebar stays
    // beside it.
    EXPECT_TRUE(visibleNamed(drawn.tree, "settingsLibraryPage").empty());
    EXPECT_TRUE(visibleNamed(drawn.tree, "libraryBackTitle").empty());
  }
}

TEST(LibraryScenes, TheLearnATechniqueSheetAsItOpens) {
  SnapshotRun run;
  const DrawnScene drawn = run.draw("learn-technique");
  EXPECT_EQ(drawn.size, "520x400");
  EXPECT_EQ(only(drawn.tree, "learnTitle").value("text", ""), "Learn a technique");
  EXPECT_EQ(only(drawn.tree, "learnAskLabel").value("text", ""), "What to take from it");
  const JSONValue& learn = only(drawn.tree, "learnStart");
  EXPECT_EQ(learn.value("text", ""), "Learn");
  EXPECT_TRUE(learn.value("disabled", false)) << "no link, no file, no request";
  // Ctrl+Return presses it, but its face shows the title alone, as the
  // sheets' other steel buttons do.
  EXPECT_EQ(textsOf(learn), Texts{"Learn"});
  std::vector<const JSONValue*> caps;
  // Looks for a key hint anywhere inside the button, whatever its object name.
  collect(
      learn, [](const JSONValue& n) { return n.value("type", "") == "KeyHint"; }, caps);
  // The message after the check is evaluated only when the check fails. front() is therefore not
  // called on the empty list of a passing run.
  EXPECT_TRUE(caps.empty()) << caps.front()->value("text", "");
}

TEST(LibraryScenes, ThePointerRestingOnAddShowsItsHelpAsATooltipBelowIt) {
  SnapshotRun run;
  // The tip of the button under the pointer, standing on the overlay below it.
  const auto tipOf = [&](const DrawnScene& drawn, const std::string& name, const std::string& help) -> JSONValue {
    const JSONValue& button = only(drawn.tree, name);
    EXPECT_EQ(button.value("toolTip", ""), help);
    EXPECT_TRUE(button.value("hovered", false));
    for (const char* other : {"libraryAdd", "libraryAddFolder", "libraryLearn"})
      if (other != name) {
        // The key itself has to be missing on the other two buttons, so an empty tip would fail as
        // well.
        EXPECT_FALSE(only(drawn.tree, other).contains("toolTip")) << "only the item under the pointer tells its tip";
      }
    std::vector<const JSONValue*> tips;
    collect(
        drawn.tree,
        [&](const JSONValue& n) {
          // A tip is recognised as a popup that holds the help text somewhere inside it, which a
          // second walk over the popup's own items finds out.
          if (n.value("type", "") != "PopupItem") return false;
          std::vector<const JSONValue*> words;
          collect(
              n, [&](const JSONValue& c) { return c.value("text", "") == help; }, words);
          return !words.empty();
        },
        tips);
    // A fatal assertion can't be used in a function that returns a value, so the failure is
    // recorded by hand. The null returned lets the caller stop before it reads a position from it.
    if (tips.size() != 1u) {
      ADD_FAILURE() << tips.size() << " tips read \"" << help << "\"";
      return JSONValue();
    }
    // y grows downwards, so the tip's top has to be at or under the button's lower edge.
    EXPECT_GE(tips[0]->value("y", 0.0), button.value("y", 0.0) + button.value("height", 0.0));
    // Returns a copy, which stays usable whatever happens to the drawn scene.
    return *tips[0];
  };
  {
    SCOPED_TRACE("the folder button");
    const DrawnScene drawn = run.draw("library-folder-tip");
    tipOf(drawn, "libraryAddFolder", "Add a folder: every sound and image in it and in the folders inside it.");
  }
  const DrawnScene drawn = run.draw("library-add-tip");
  ASSERT_EQ(drawn.size, "1180x760");
  const JSONValue tip = tipOf(drawn, "libraryAdd", "Music, sound effects, logos and stills, kept for every film.");
  ASSERT_FALSE(tip.is_null());
  // Its face is drawn where the plain window shows the dark toolbar.
  const QImage shown(QString::fromStdString((run.folder / "library-add-tip.png").string()));
  // Draws the plain window in the same run. Its picture has another file name, so the one with the
  // tip isn't overwritten and both can be compared.
  const QImage plain = [&] {
    run.draw("library");
    return QImage(QString::fromStdString((run.folder / "library.png").string()));
  }();
  ASSERT_FALSE(shown.isNull());
  ASSERT_FALSE(plain.isNull());
  // Three in from the tip's top left corner, and the same point in both pictures.
  const int x = int(tip.value("x", 0.0)) + 3, y = int(tip.value("y", 0.0)) + 3;
  // Lightness runs from 0 to 255. The same point has to be above 200 with the tip and below 60
  // without it, so a tip that is in the tree but isn't drawn can't pass.
  EXPECT_GT(QColor(shown.pixel(x, y)).lightness(), 200);
  EXPECT_LT(QColor(plain.pixel(x, y)).lightness(), 60);
}

}  // namespace

}  // namespace korvessan::testing::libraryscenestests
