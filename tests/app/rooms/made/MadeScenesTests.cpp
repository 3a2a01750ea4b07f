// The made-media scene drawn by the real executable, read back with ffprobe
// and through its item tree.

#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace korvessan::testing::madescenestests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Walks depth first, a parent before its children, so matches come out in tree order. A hidden
// node ends the walk for its whole branch, and a node that doesn't say whether it is visible
// counts as hidden.
void collect(const JSONValue& node, const std::string& name, std::vector<const JSONValue*>& out) {
  if (!node.value("visible", false)) return;
  if (node.value("objectName", "") == name) out.push_back(&node);
  if (node.contains("children"))
    for (const auto& child : node["children"]) collect(child, name, out);
}

// The pointers lead into the tree, which must outlive them. The search takes in the root it is
// given, and an empty name matches nodes without an objectName, which is how the tests below reach
// the icons.
std::vector<const JSONValue*> visibleNamed(const JSONValue& tree, const std::string& name) {
  std::vector<const JSONValue*> out;
  collect(tree, name, out);
  return out;
}

// Gives the text when exactly one visible item has the name. Otherwise it gives a count such as
// "(0 shown)", so a comparison fails with the reason in its message.
std::string textOf(const JSONValue& tree, const std::string& name) {
  auto found = visibleNamed(tree, name);
  return found.size() == 1 ? found[0]->value("text", "") : "(" + std::to_string(found.size()) + " shown)";
}

}  // namespace

TEST(MadeScenes, TheCardOfAShotWhoseCheckFoundFaults) {
  SnapshotRun run;
  const std::string scene = "61-made-checked";
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  // One run writes both the picture, at the path argument, and the item tree, at the path in the
  // environment variable, so the two describe the same drawing.
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  // Checked before the files are read, as a failed run may not have written them; the app's error
  // text joins the message.
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), "420x480");
  const JSONValue root = json::parse(readText(tree));
  // Centred on the ground, on the system's popover card of radius 12.
  const auto card = visibleNamed(root, "madeCardBackground");
  ASSERT_EQ(card.size(), 1u);
  EXPECT_EQ(card[0]->value("type", ""), "SystemPopBackground");
  // Centred to the whole point, as anchors place it.
  EXPECT_NEAR(card[0]->value("x", 0.0) * 2 + card[0]->value("width", 0.0), 420, 1);
  EXPECT_NEAR(card[0]->value("y", 0.0) * 2 + card[0]->value("height", 0.0), 480, 1);
  EXPECT_EQ(textOf(root, "madeTitle"), "Made with MiniMax H3 Max");
  EXPECT_EQ(textOf(root, "madeLine"), "New shot · OpenRouter · Oct 28 14:04");
  std::vector<std::pair<std::string, std::string>> facts;
  // Each search starts at its own row, so names that repeat from row to row still resolve to one
  // label and one value.
  for (const auto* fact : visibleNamed(root, "madeFact"))
    facts.emplace_back(textOf(*fact, "madeFactLabel"), textOf(*fact, "madeFactValue"));
  EXPECT_EQ(facts, (std::vector<std::pair<std::string, std::string>>{{"Version", "minimax/hailuo-3-max"},
                                                                     {"From", "3A T2 at 0:12"},
                                                                     {"Length", "0:05"},
                                                                     {"Checked", "Looks broken at 0:04"},
                                                                     {"Spent", "$0.40"},
                                                                     {"For", "Note 3"}}));
  // The findings are the Checked row's help.
  for (const auto* fact : visibleNamed(root, "madeFact"))
    if (textOf(*fact, "madeFactLabel") == "Checked") {
      // The findings are joined into one text. This loop would pass without a Checked row; the
      // list compared above is what requires one.
      EXPECT_EQ(fact->value("help", ""),
                "Something looks broken at 0:04 and 0:05. A person or the place turns into someone or somewhere else "
                "by the end. Slightly off at 0:03.");
    }
  EXPECT_EQ(visibleNamed(root, "playAloneButton").size(), 1u);
  EXPECT_EQ(visibleNamed(root, "showInDailiesButton").size(), 1u);
  // Their symbols are small and semibold: the play mark at 9, the grid at 10.
  const auto symbol = [&](const char* button) {
    // Stays at zero when the button has no icon, which matches neither expected size, so a missing
    // symbol fails the test.
    std::pair<double, int> pixelsAndWeight{0, 0};
    for (const auto* found : visibleNamed(root, button))
      for (const auto* icon : visibleNamed(*found, "")) {
        if (icon->value("type", "") == "KitIcon")
          pixelsAndWeight = {icon->value("fontPixels", 0.0), icon->value("fontWeight", 0)};
      }
    return pixelsAndWeight;
  };
  EXPECT_EQ(symbol("playAloneButton"), std::make_pair(9.0, 600));
  EXPECT_EQ(symbol("showInDailiesButton"), std::make_pair(10.0, 600));
}

TEST(MadeScenes, ASpendQuestionWithThePricesInFrontOfTheDirector) {
  SnapshotRun run;
  const std::string scene = "62-notes-spend";
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), "1440x900");
  const JSONValue root = json::parse(readText(tree));
  // The line adds this spend to what the turnover has already used: 5.65 less 2.75 leaves 2.90
  // from before, and the total passes the limit of 5.00.
  EXPECT_EQ(textOf(root, "spendLine"), "About $2.75. This turnover would reach $5.65 of your $5.00 limit.");
  std::vector<std::pair<std::string, bool>> rows;  // label, chosen
  // Starts false, so the test also fails if the Reframe row is missing altogether.
  bool gemOnReframe = false;
  for (const auto* choice : visibleNamed(root, "spendChoice")) {
    const std::string label = textOf(*choice, "choiceLabel");
    rows.emplace_back(label, choice->value("selected", false));
    if (label == "Reframe only")
      gemOnReframe = visibleNamed(*choice, "recommendedGem").size() == 1;
    else
      EXPECT_TRUE(visibleNamed(*choice, "recommendedGem").empty()) << label;
  }
  // The chosen row is not the one with the gem: what is recommended and what is selected are shown
  // apart.
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, bool>>{{"Reframe only", false},
                                                             {"Change the sky and add the dusk shot", true},
                                                             {"Find another take", false}}));
  EXPECT_TRUE(gemOnReframe);
  // Finding another take shows the search tile, its glass at 11, medium.
  const auto tiles = visibleNamed(root, "searchTile");
  ASSERT_EQ(tiles.size(), 1u);
  // Counted because the checks inside the loop would pass unseen if the tile had no icon.
  int glasses = 0;
  for (const auto* icon : visibleNamed(*tiles[0], ""))
    if (icon->value("type", "") == "KitIcon") {
      ++glasses;
      EXPECT_EQ(icon->value("fontPixels", 0.0), 11);
      EXPECT_EQ(icon->value("fontWeight", 0), 500);
    }
  EXPECT_EQ(glasses, 1);
  // The reframe's zoomed picture keeps its frame's round corners: the
  // frame's corner shows the row, the middle the take.
  const auto clips = visibleNamed(root, "spendThumbClip");
  ASSERT_FALSE(clips.empty());
  // Positions from the tree serve directly as pixel positions in the picture, which needs one
  // pixel to a point.
  const double x = clips[0]->value("x", 0.0), y = clips[0]->value("y", 0.0);
  const QImage picture(QString::fromStdString(png.string()));
  // A picture that can't be loaded comes back null and has no pixels to read.
  ASSERT_FALSE(picture.isNull());
  // Three pixels left of the frame lies on the row itself, so this is the colour the cut corner
  // must show.
  const QColor row = picture.pixelColor(int(x) - 3, int(y) + 18);
  // Adds up the differences of the three channels: 2 in each still counts as the same colour, 7 in
  // a single one doesn't.
  const auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 6;
  };
  // The frame's first whole pixel, at its top left corner.
  const QColor corner = picture.pixelColor(int(std::ceil(x)), int(std::ceil(y)));
  EXPECT_TRUE(near(corner, row)) << corner.name().toStdString() << " against the row's " << row.name().toStdString();
  // Without this the corner check would also pass for an empty frame, where every pixel has the
  // row's colour.
  EXPECT_FALSE(near(picture.pixelColor(int(x) + 32, int(y) + 18), row)) << "no picture in the frame";
}

TEST(MadeScenes, OptionBsMadePianoBedWithItsCardOpen) {
  SnapshotRun run;
  const std::string scene = "61-changes-made";
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  ASSERT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), "1440x900");
  const JSONValue root = json::parse(readText(tree));
  // Option B's card carries the open chip; A none.
  const auto a = visibleNamed(root, "abCardA");
  const auto b = visibleNamed(root, "abCardB");
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  // Searched inside each option's card, so a chip on the wrong card can't pass for the right one.
  EXPECT_TRUE(visibleNamed(*a[0], "madeChip").empty());
  const auto chips = visibleNamed(*b[0], "madeChip");
  ASSERT_EQ(chips.size(), 1u);
  EXPECT_TRUE(chips[0]->value("selected", false));  // drawn open
  EXPECT_EQ(chips[0]->value("help", ""), "Made with Lyria 3 Clip. Where it came from");
  const auto over = visibleNamed(root, "madeCardOver");
  ASSERT_EQ(over.size(), 1u);
  // Stacked from the window's top left corner, moved 524 right and 222 down.
  EXPECT_EQ(over[0]->value("x", 0.0), 524);
  EXPECT_EQ(over[0]->value("y", 0.0), 222);
  // On the system's popover card of radius 12, the card's own size.
  const auto card = visibleNamed(*over[0], "madeCardBackground");
  ASSERT_EQ(card.size(), 1u);
  EXPECT_EQ(card[0]->value("type", ""), "SystemPopBackground");
  // Equal sizes mean the overlay adds no margin of its own around the card.
  EXPECT_DOUBLE_EQ(card[0]->value("width", 0.0), over[0]->value("width", 0.0));
  EXPECT_DOUBLE_EQ(card[0]->value("height", 0.0), over[0]->value("height", 0.0));
  EXPECT_EQ(textOf(*over[0], "madeTitle"), "Made with Lyria 3 Clip");
  std::vector<std::pair<std::string, std::string>> facts;
  for (const auto* fact : visibleNamed(*over[0], "madeFact"))
    facts.emplace_back(textOf(*fact, "madeFactLabel"), textOf(*fact, "madeFactValue"));
  // A piece with no source frame and no check has neither a From nor a Checked row; the rest keep
  // their order.
  EXPECT_EQ(facts, (std::vector<std::pair<std::string, std::string>>{
                       {"Version", "google/lyria-3-clip"}, {"Length", "0:24"}, {"Spent", "$0.04"}, {"For", "Note 4"}}));
}

}  // namespace korvessan::testing::madescenestests
