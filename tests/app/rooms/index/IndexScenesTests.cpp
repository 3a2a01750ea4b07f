// The footage index scenes drawn by the real executable, read back with
// ffprobe and through their item trees.

#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

JSONValue drawnIndexScene(SnapshotRun& run, const std::string& scene) {
  auto tree = run.folder / (scene + ".json");
  auto png = run.folder / (scene + ".png");
  auto result = run.app({"--snapshot", scene, png.string()}, {{"KORVESSAN_SNAPSHOT_TREE", tree.string()}});
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  EXPECT_EQ(probeSize(png), "1440x900") << scene;
  return json::parse(readText(tree));
}

// The visible texts under a node, in tree order; icon glyphs left out.
std::vector<std::string> indexTexts(const JSONValue& node) {
  std::vector<std::string> out;
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& n) {
    if (!n.value("visible", false)) return;
    if (n.contains("text") && n["text"].is_string() && !n["text"].get<std::string>().empty() &&
        static_cast<unsigned char>(n["text"].get<std::string>()[0]) != 0xEE &&
        static_cast<unsigned char>(n["text"].get<std::string>()[0]) != 0xEF)
      out.push_back(n["text"].get<std::string>());
    if (n.contains("children"))
      for (const auto& child : n["children"]) walk(child);
  };
  walk(node);
  return out;
}

// The nodes whose object name begins so, in tree order.
std::vector<const JSONValue*> startingWith(const JSONValue& node, const std::string& prefix) {
  std::vector<const JSONValue*> out;
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& n) {
    if (n.value("objectName", "").starts_with(prefix) && n.value("visible", false)) out.push_back(&n);
    if (n.contains("children"))
      for (const auto& child : n["children"]) walk(child);
  };
  walk(node);
  return out;
}

bool hasIndexText(const std::vector<std::string>& all, const std::string& text) {
  return std::find(all.begin(), all.end(), text) != all.end();
}

}  // namespace

TEST(IndexScenes, TheOpenTakeShowsItsFourShotsWithTheSecondUnderThePlayhead) {
  SnapshotRun run;
  const JSONValue tree = drawnIndexScene(run, "59-dailies-shots");
  const auto& row = named(tree, "dailiesShotsRow");
  const auto all = indexTexts(row);
  EXPECT_TRUE(hasIndexText(all, "Shots \u00B7 logged by the editor"));
  EXPECT_EQ(named(row, "shotsLine").value("text", ""), "4 shots");
  EXPECT_TRUE(hasIndexText(all, "Contact sheet"));
  const auto cards = startingWith(row, "shotCard-");
  ASSERT_EQ(cards.size(), 4u);
  for (size_t i = 0; i < cards.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(named(*cards[i], "keyframeBorder").value("borderWidth", 0.0), i == 1 ? 1.5 : 1.0);
  }
  EXPECT_EQ(indexTexts(*cards[1])[0], "Push in to a medium. Window light on her face.");
  // Each card's time keeps its figures' width; the words that set a shot
  // apart follow in the plain face, a little larger.
  int worded = 0;
  for (const JSONValue* card : cards) {
    SCOPED_TRACE(card->value("objectName", ""));
    const JSONValue& time = named(*card, "shotMetaTime");
    const JSONValue& words = named(*card, "shotMetaWords");
    if (!words.value("visible", false)) continue;
    ++worded;
    EXPECT_TRUE(words.value("text", "").starts_with(" \u00B7 ")) << words.value("text", "");
    EXPECT_NEAR(words["fontPixels"].get<double>() / time["fontPixels"].get<double>(), 11.5 / 11, 0.001);
    EXPECT_NE(words.value("fontFamily", ""), time.value("fontFamily", "")) << "the words are set in the figures' face";
    EXPECT_LE(words["x"].get<double>() + words["width"].get<double>(),
              (*card)["x"].get<double>() + (*card)["width"].get<double>() + 0.5);
  }
  EXPECT_GE(worded, 1) << "no card sets its shot apart";
  // The lane: three cuts, six stretches of speech and one of laughter.
  const auto& lane = named(tree, "dailiesIndexLane");
  EXPECT_EQ(startingWith(lane, "cutMark").size(), 3u);
  EXPECT_EQ(startingWith(lane, "soundBar-Speech").size(), 6u);
  EXPECT_EQ(startingWith(lane, "soundBar-Laughter").size(), 1u);
}

// Whether the desktop's scroll indicator stands on the scroll view.
bool holdsDesktopIndicator(const JSONValue& view) {
  bool found = false;
  each(view, [&](const JSONValue& node) { found = found || node.value("type", "") == "KitScrollIndicator"; });
  return found;
}

TEST(IndexScenes, TheSearchShowsNineShotsGroupedByScene) {
  SnapshotRun run;
  const JSONValue tree = drawnIndexScene(run, "60-dailies-search");
  const auto& panel = named(tree, "dailiesSearch");
  EXPECT_TRUE(holdsDesktopIndicator(panel)) << "the panel scrolls without the desktop's indicator";
  const auto all = indexTexts(panel);
  EXPECT_EQ(named(panel, "countLine").value("text", ""), "9 shots for \u201CMara laughing\u201D");
  EXPECT_TRUE(hasIndexText(all, "Still looking at "));
  EXPECT_EQ(named(panel, "stillLookingCount").value("text", ""), "126");
  struct Block {
    const char* title;
    const char* count;
  } blocks[] = {{"Mara, the problem", "4 shots"}, {"Building it", "3 shots"}, {"Launch day", "2 shots"}};
  const auto groups = startingWith(panel, "searchGroup-");
  ASSERT_EQ(groups.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(blocks[i].title);
    EXPECT_EQ(named(*groups[i], "groupTitle").value("text", ""), blocks[i].title);
    EXPECT_EQ(named(*groups[i], "groupCount").value("text", ""), blocks[i].count);
  }
  const auto cards = startingWith(panel, "searchResult-");
  ASSERT_EQ(cards.size(), 9u);
  EXPECT_EQ(named(*cards[0], "durationTag").value("text", ""), "00:36:04\u201300:46:00");
  // The shot's stretch stands on the same pill as a take's length in the dailies.
  for (const JSONValue* card : cards) EXPECT_EQ(named(*card, "durationTag").value("type", ""), "DailiesDurationTag");
  // A circled take's ring covers the first 1.5 points outside the picture.
  int rings = 0;
  for (const JSONValue* card : cards) {
    const JSONValue& ring = named(*card, "circleRing");
    if (!ring.value("visible", false)) continue;
    ++rings;
    const JSONValue& picture = named(*card, "keyframe");
    EXPECT_DOUBLE_EQ(ring["x"].get<double>(), picture["x"].get<double>() - 1.5);
    EXPECT_DOUBLE_EQ(ring["y"].get<double>(), picture["y"].get<double>() - 1.5);
    EXPECT_DOUBLE_EQ(ring["width"].get<double>(), picture["width"].get<double>() + 3);
  }
  EXPECT_GE(rings, 1) << "no circled take among the hits";
  // Each card's matched text is one line that ends at the card's edge.
  for (const JSONValue* card : cards) {
    SCOPED_TRACE(card->value("objectName", ""));
    const JSONValue& line = named(*card, "matchedText");
    const double right = (*card)["x"].get<double>() + (*card)["width"].get<double>();
    std::function<void(const JSONValue&)> walk = [&](const JSONValue& node) {
      if (!node.value("visible", false)) return;
      if (node.contains("text") && node["text"].is_string()) {
        EXPECT_LE(node["x"].get<double>() + node["width"].get<double>(), right + 0.5) << node["text"];
        EXPECT_LE(node["height"].get<double>(), line["height"].get<double>());
      }
      if (node.contains("children"))
        for (const auto& child : node["children"]) walk(child);
    };
    walk(line);
    // The line's clip leaves its words' descenders whole under their line.
    const JSONValue& clip = named(line, "matchedClip");
    EXPECT_GE(clip["height"].get<double>(), line["height"].get<double>() + 3);
  }
  // Searching: no row of the sidebar is the current one.
  for (const char* id : {"row-scene-1", "row-scene-2", "row-scene-4", "row-dailies:unsorted"}) {
    SCOPED_TRACE(id);
    EXPECT_NE(named(tree, id).value("borderWidth", 0.0), 1.0);
  }
}

// The header's gem, label, line and contact-sheet button stand 8 apart, the
// button a flexible 8 or more past the line and inside the header, which is
// as wide as the cards under it and at least 240: its words are cut short
// rather than the button laid over them.
TEST(IndexScenes, TheShotsHeaderCutsItsWordsShortBeforeTheContactSheetButton) {
  for (const char* scene : {"dailies-take-one-shot", "dailies-take-two-shots", "59-dailies-shots"}) {
    SCOPED_TRACE(scene);
    SnapshotRun run;
    const JSONValue tree = drawnIndexScene(run, scene);
    const JSONValue& header = named(tree, "shotsHeader");
    const JSONValue& label = named(header, "shotsLabel");
    const JSONValue& line = named(header, "shotsLine");
    const JSONValue& button = named(header, "contactSheetButton");
    auto left = [](const JSONValue& n) { return n.value("x", 0.0); };
    auto right = [](const JSONValue& n) { return n.value("x", 0.0) + n.value("width", 0.0); };
    constexpr double near = 0.01;
    EXPECT_GT(label.value("width", 0.0), 0);
    EXPECT_NEAR(left(line), right(label) + 8, near);
    EXPECT_GE(left(button), right(line) + 8 - near) << "the button lies over the shots' line";
    EXPECT_LE(right(button), right(header) + near) << "the button stands past the header";
    EXPECT_GE(left(label), left(header));
    // At most max(cards' width, 240): its right end lines up with the last card.
    int cards = 0;
    each(tree, [&](const JSONValue& n) { cards += n.value("objectName", "").rfind("shotCard-", 0) == 0; });
    const double cardsWidth = cards * 168 + std::max(cards - 1, 0) * 10;
    EXPECT_LE(header.value("width", 0.0), std::max(cardsWidth, 240.0) + near) << cards << " cards";
  }
}

// A take's label on a search result casts a soft black shadow a point below
// it, not a sharp copy of itself.
TEST(IndexScenes, TheTakeLabelsShadowIsSoftBlackAPointLower) {
  SnapshotRun run;
  const JSONValue tree = drawnIndexScene(run, "60-dailies-search");
  const JSONValue* label = find(tree, "takeLabel");
  const JSONValue* shadow = find(tree, "takeLabelShadow");
  ASSERT_TRUE(label && shadow);
  EXPECT_EQ(shadow->value("type", ""), "korvessan::TextShadow");
  EXPECT_EQ(shadow->value("text", ""), label->value("text", "x"));
  EXPECT_EQ(shadow->value("color", ""), "#ff000000");
  // It reaches past the label by the blur's margin on each side.
  const double margin = (shadow->value("width", 0.0) - label->value("width", 0.0)) / 2;
  EXPECT_GT(margin, 0);
  EXPECT_EQ(shadow->value("x", 0.0), label->value("x", 0.0) - margin);
}
