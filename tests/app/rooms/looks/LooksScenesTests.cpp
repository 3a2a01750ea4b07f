// The look sheet's scene drawn by the real executable, read back with ffprobe
// and through its item tree, and the LUT files it wrote.

#include "app/kit/Gate.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <QColor>

#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>
#include <fstream>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

// Runs the app once per test to draw a named scene into a PNG and, through
// KORVESSAN_SNAPSHOT_TREE, its item tree into JSON, then checks positions, texts and colours in
// that tree. The helpers share one walk, which goes parent first and drops a hidden node with
// everything below it, so a visible child of a hidden parent is not found. A node without a
// "visible" key counts as hidden. The last test also reads the picture's pixels and the LUT files
// the run left in its temporary folder.
void walkVisibleLooks(const JSONValue& node, const std::function<void(const JSONValue&)>& each) {
  if (!node.value("visible", false)) return;
  each(node);
  if (node.contains("children"))
    for (const auto& child : node["children"]) walkVisibleLooks(child, each);
}

// The pointers lead into the tree passed in, so the parsed root has to outlive them. They come in
// tree order, which callers rely on when they take the front or back one.
std::vector<const JSONValue*> visibleLooksNamed(const JSONValue& tree, const std::string& name) {
  std::vector<const JSONValue*> out;
  walkVisibleLooks(tree, [&](const JSONValue& node) {
    if (node.value("objectName", "") == name) out.push_back(&node);
  });
  return out;
}

// A "text" that is not a string is passed over, since get would throw on it.
std::vector<std::string> visibleLooksTexts(const JSONValue& tree) {
  std::vector<std::string> out;
  walkVisibleLooks(tree, [&](const JSONValue& node) {
    if (node.contains("text") && node["text"].is_string()) out.push_back(node["text"].get<std::string>());
  });
  return out;
}

// Matches a whole text, not a part: "Looks" is not found in "Looks folder".
bool hasLooksText(const std::vector<std::string>& all, const std::string& text) {
  return std::find(all.begin(), all.end(), text) != all.end();
}

// Keeps only the lines of numbers: a cube file's keywords and comments start with other
// characters. The cast is needed because isdigit is undefined for a negative char. A file that
// can't be opened gives no rows, so a count check fails on it.
std::vector<std::string> rowsOf(const fs::path& cube) {
  std::ifstream in(cube);
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-')) rows.push_back(line);
  return rows;
}

}  // namespace

// The looks folder's path stands on the kit's field, neither focused nor in
// error: the sunken fill, the strong edge, no halo; its folder symbol medium.
TEST(LooksScenes, TheLooksFolderPathStandsOnTheKitsField) {
  SnapshotRun run;
  const std::string scene = "44-settings-cutting";
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  // Stops before the tree is read, and prints the app's own error output as the reason.
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  const JSONValue root = json::parse(readText(tree));
  const auto fields = visibleLooksNamed(root, "looksFolderField");
  ASSERT_EQ(fields.size(), 1u);
  // The defaults given to value are wrong answers on purpose: a missing width reads as 0 and
  // fails.
  EXPECT_EQ(fields[0]->value("width", 0.0), 260);
  EXPECT_EQ(fields[0]->value("height", 0.0), 28);
  // Found by type inside the field's own subtree, so another field's background elsewhere in the
  // scene can't pass for it.
  const JSONValue* background = nullptr;
  walkVisibleLooks(*fields[0], [&](const JSONValue& node) {
    if (node.value("type", "") == "GateFieldBackground") background = &node;
  });
  ASSERT_TRUE(background) << "not on the kit's field";
  const auto field = visibleLooksNamed(*background, "field");
  ASSERT_EQ(field.size(), 1u);
  // The strong line laid over the field's own fill, not focused, not in error.
  const QColor fill(QString::fromStdString(field[0]->value("color", "")));
  // Qt reads eight digits as alpha first, so this is white at 0x26, 38 of 255 or about 15%. It is
  // blended with the fill read from the tree, so the check follows a change of the fill but not
  // one of the line.
  const QColor expected = Gate::over(QColor(QStringLiteral("#26ffffff")), fill);
  const QColor border(QString::fromStdString(field[0]->value("borderColor", "")));
  // The tree's colours are whole bytes: a step either way is rounding.
  EXPECT_LE(std::abs(border.red() - expected.red()) + std::abs(border.green() - expected.green()) +
                std::abs(border.blue() - expected.blue()) + std::abs(border.alpha() - expected.alpha()),
            3)
      << border.name(QColor::HexArgb).toStdString() << " for " << expected.name(QColor::HexArgb).toStdString();
  // No visible halo at all passes too, as the list is then empty. One that is listed must have an
  // opacity of 0, and a missing opacity reads as 1 and fails.
  const auto halo = visibleLooksNamed(*background, "halo");
  for (const auto* h : halo) EXPECT_EQ(h->value("opacity", 1.0), 0);
  // Before the path, the folder symbol at 11, medium.
  int symbols = 0;
  // The checks inside the walk run only when an icon is met, so the count after it is what catches
  // a missing or doubled symbol.
  walkVisibleLooks(*fields[0], [&](const JSONValue& node) {
    if (node.value("type", "") != "KitIcon") return;
    ++symbols;
    EXPECT_EQ(node.value("fontPixels", 0.0), 11);
    EXPECT_EQ(node.value("fontWeight", 0), 500);
  });
  EXPECT_EQ(symbols, 1);
}

// A looks folder named at length keeps its heading inside the panel, ending
// in an ellipsis where the strength's figure ends.
TEST(LooksScenes, ALongGroupNameEndsInsideThePanel) {
  SnapshotRun run;
  const std::string scene = "63b-look-long-group";
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  const JSONValue root = json::parse(readText(tree));
  const auto percent = visibleLooksNamed(root, "strengthPercent");
  ASSERT_EQ(percent.size(), 1u);
  // The tree's x is measured across the whole scene, not from the parent, so the right edges of
  // items in different parents can be compared.
  const double right = percent[0]->value("x", 0.0) + percent[0]->value("width", 0.0);
  const auto names = visibleLooksNamed(root, "groupName");
  ASSERT_EQ(names.size(), 2u);
  for (const auto* name : names) {
    SCOPED_TRACE(name->value("text", ""));
    // Half a point of slack leaves room for fractional text widths.
    EXPECT_LE(name->value("x", 0.0) + name->value("width", 0.0), right + 0.5);
  }
  // Both defaults make a missing key fail: 0 here, where the name must be cut, and 1 below, where
  // it must not. The long name is taken to be the last in tree order.
  EXPECT_NE(names.back()->value("truncated", 0), 0) << "the long name shows whole";
  EXPECT_EQ(names.front()->value("truncated", 1), 0) << "a short name is cut";
}

// The editor's group heads its name with a gem of 6 in a frame of 6, so the
// name stands 7 past it.
TEST(LooksScenes, TheEditorsGroupNameStandsSevenPastItsGem) {
  SnapshotRun run;
  auto tree = run.folder / "63-look.json";
  auto png = run.folder / "63-look.png";
  auto result = run.app({"--snapshot", "63-look", png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  const JSONValue root = json::parse(readText(tree));
  const auto gems = visibleLooksNamed(root, "groupGem");
  ASSERT_EQ(gems.size(), 1u);
  EXPECT_EQ(gems[0]->value("width", 0.0), 6);
  EXPECT_EQ(gems[0]->value("height", 0.0), 6);
  const JSONValue* name = nullptr;
  // The sheet has more than one group name, so the editor's is picked by its text.
  for (const auto* n : visibleLooksNamed(root, "groupName"))
    if (n->value("text", "") == "Made by the editor") name = n;
  ASSERT_TRUE(name);
  // Counted from the gem's left edge: its width of 6 and then the gap of 7, so a gem at 100 puts
  // the name at 113.
  EXPECT_NEAR(name->value("x", 0.0), gems[0]->value("x", 0.0) + 6 + 7, 0.01);
}

// The footer's way back to the film's look is a button: named for the
// screen reader by its words, and a stop of the keyboard's Tab.
TEST(LooksScenes, TheFilmsLookLinkIsAButton) {
  SnapshotRun run;
  const std::string scene = "63-look";
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  const JSONValue root = json::parse(readText(tree));
  const JSONValue* link = nullptr;
  // Unlike walkVisibleLooks, this walk enters hidden nodes as well. It is a std::function so that
  // the lambda can call itself by name.
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& node) {
    if (node.value("objectName", "") == "useFilmLook") link = &node;
    if (node.contains("children"))
      for (const auto& child : node["children"]) walk(child);
  };
  walk(root);
  ASSERT_TRUE(link);
  // The apostrophe is the curly one, so a straight one in the app's text would fail.
  EXPECT_EQ(link->value("accessibleName", ""), "Use the film\u2019s look");
  EXPECT_EQ(link->value("fontPixels", 0.0), 12) << "the small type";
  bool ring = false;
  // Assigning to the same variable also redirects the recursion, because the lambda captures walk
  // by reference. A focus ring that is there but hidden counts, which matters as nothing here
  // gives the link focus.
  walk = [&](const JSONValue& node) {
    ring = ring || node.value("objectName", "") == "focusRing";
    if (node.contains("children"))
      for (const auto& child : node["children"]) walk(child);
  };
  walk(*link);
  EXPECT_TRUE(ring) << "the keyboard's focus on it shows nowhere";
}

// Follows the sheet from its texts to its tiles, filters and stills, then to the drawn pixels and
// the LUT files, all from one run of the app.
TEST(LooksScenes, TheLookSheetOverTheCutRoomWithTheSevenSampleLooks) {
  SnapshotRun run;
  const std::string scene = "63-look";
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  const fs::path temp = run.temporary.path();  // the runner's TMPDIR
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  // The pixel check further down uses the tree's coordinates as picture coordinates, which holds
  // only while the picture is one pixel to the point.
  EXPECT_EQ(probeSize(png), "1440x900");
  const JSONValue root = json::parse(readText(tree));

  const auto sheets = visibleLooksNamed(root, "lookSheet");
  ASSERT_EQ(sheets.size(), 1u);
  const auto texts = visibleLooksTexts(*sheets[0]);
  for (const char* expected : {"Use This Look", "Cancel", "Apply to", "Whole film", "Hold", "to compare", "Strength",
                               "Looks", "Filters", "Fine", "Medium", "Coarse"})
    EXPECT_TRUE(hasLooksText(texts, expected)) << expected << " in " << ::testing::PrintToString(texts);
  const auto strength = visibleLooksNamed(*sheets[0], "strengthPercent");
  ASSERT_EQ(strength.size(), 1u);
  EXPECT_EQ(strength[0]->value("text", ""), "100%");

  // The tiles in order, the editor's two first after None.
  const std::vector<std::string> names = {"None",       "Window light",  "Window light,\nwarmer", "Print film",
                                          "Soft stock", "Bleach bypass", "Teal & amber",          "Muted"};
  std::vector<std::string> tiles;
  // The object name holds the look's name after the five characters of "tile-". It stays on one
  // line even where the shown text breaks, as in "Window light, warmer".
  walkVisibleLooks(*sheets[0], [&](const JSONValue& node) {
    const std::string name = node.value("objectName", "");
    if (name.starts_with("tile-")) tiles.push_back(name.substr(5));
  });
  EXPECT_EQ(tiles, (std::vector<std::string>{"None", "Window light", "Window light, warmer", "Print film", "Soft stock",
                                             "Bleach bypass", "Teal & amber", "Muted"}));
  // Looks for the names as a subsequence: at moves on only when the next expected name turns up,
  // and other texts in between are skipped. It reaches 8 only if all the names appear in this
  // order.
  size_t at = 0;
  for (const auto& text : texts)
    if (at < names.size() && text == names[at]) ++at;
  EXPECT_EQ(at, names.size()) << "tile names in order in " << ::testing::PrintToString(texts);
  // One chip in the whole sheet and one inside None's tile together prove that no other tile is
  // marked as current.
  const auto chips = visibleLooksNamed(*sheets[0], "currentChip");
  ASSERT_EQ(chips.size(), 1u);
  const auto none = visibleLooksNamed(*sheets[0], "tile-None");
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(visibleLooksNamed(*none[0], "currentChip").size(), 1u);

  // The editor's look brought its filters: lit with their amounts.
  const struct {
    const char* key;
    const char* percent;
  } lit[] = {{"halation", "30%"}, {"vignette", "20%"}, {"grain", "40%"}};
  for (const auto& l : lit) {
    const auto percent = visibleLooksNamed(*sheets[0], std::string("percent-") + l.key);
    ASSERT_EQ(percent.size(), 1u) << l.key;
    EXPECT_EQ(percent[0]->value("text", ""), l.percent);
  }
  // A filter that is not lit shows no amount, so its label must be absent, not "0%".
  EXPECT_TRUE(visibleLooksNamed(*sheets[0], "percent-fade").empty());
  EXPECT_EQ(visibleLooksNamed(*sheets[0], "options-grain").size(), 1u);

  std::vector<std::string> stills;
  // Gathers the texts of all the stills into one list, so five entries mean five captions in
  // total, and the first and last show the order.
  walkVisibleLooks(*sheets[0], [&](const JSONValue& node) {
    if (node.value("objectName", "").starts_with("still-") && node.contains("children"))
      for (const auto& text : visibleLooksTexts(node)) stills.push_back(text);
  });
  ASSERT_EQ(stills.size(), 5u) << ::testing::PrintToString(stills);
  EXPECT_EQ(stills.front(), "1 Cold open");
  EXPECT_EQ(stills.back(), "5 Launch day");

  // The picture waits for the tiles drawn through their looks: a folder
  // look's tile is not the plain picture of None's.
  const QImage picture(QString::fromStdString(png.string()));
  // Averages red + green + blue over a patch of 84 by 36, set 10 in from the tile's corner, so the
  // result runs from 0 to 765. Colour moved between channels with the sum unchanged gives no
  // difference, so a look added to the list below has to change the sum.
  auto meanOf = [&](const std::string& tile) {
    const JSONValue& tileNode = named(*sheets[0], "tile-" + tile);
    const int left = int(tileNode.value("x", 0.0)) + 10, top = int(tileNode.value("y", 0.0)) + 10;
    double sum = 0;
    int count = 0;
    for (int y = top; y < top + 36; ++y)
      for (int x = left; x < left + 84; ++x, ++count) {
        const QRgb p = picture.pixel(x, y);
        sum += qRed(p) + qGreen(p) + qBlue(p);
      }
    return count ? sum / count : 0.0;
  };
  const double plain = meanOf("None");
  for (const std::string look : {"Soft stock", "Bleach bypass", "Muted"}) {
    SCOPED_TRACE(look);
    // A limit of 12 on the summed channels is about 4 for each: a look that lifts all three by 5
    // differs by 15 and passes.
    EXPECT_GT(std::abs(meanOf(look) - plain), 12) << "the tile shows the picture without its look";
  }

  // The seven LUTs, each 25³ rows; pure red through the print film.
  const fs::path folder = temp / "korvessan-look-fixtures";
  for (const std::string name :
       {"Window light", "Window light, warmer", "Print film", "Soft stock", "Bleach bypass", "Teal & amber", "Muted"}) {
    ASSERT_TRUE(fs::exists(folder / (name + ".cube"))) << name;
    EXPECT_EQ(rowsOf(folder / (name + ".cube")).size(), 15625u) << name;
  }
  // Red runs fastest in a cube file, so rows 0 to 24 take it from 0 to 1 with green and blue at 0,
  // and row 24 is pure red. Contrast 1.25 gives 1.125, held to 1; saturation 0.9 gives 0.213 +
  // 0.787 × 0.9 = 0.9213; brightness 0.9 gives 0.82917.
  EXPECT_EQ(rowsOf(folder / "Print film.cube").at(24), "0.829170 0.019170 0.019170");
  // The mask leaves just the nine read, write and execute bits, so a set-group or sticky bit on
  // the folder doesn't matter.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}
