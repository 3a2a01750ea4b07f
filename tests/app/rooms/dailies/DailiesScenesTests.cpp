// The Dailies scenes drawn by the real executable, read back with ffprobe and
// through their item trees.

#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

namespace korvessan::testing::dailiesscenestests {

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

// The visible texts under a node, in tree order.
std::vector<std::string> texts(const JSONValue& node) {
  std::vector<std::string> out;
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& n) {
    if (!n.value("visible", false)) return;
    // Icons are glyphs of the icon font's private-use area, not words.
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

std::vector<std::string> rowTexts(const JSONValue& tree, const std::string& id) {
  return texts(named(tree, "row-" + id));
}

}  // namespace

TEST(DailiesScenes, TheSidebarCountsTheScenesBinsAndFootage) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "07-dailies");
  const auto& sidebar = named(tree, "dailiesSidebar");
  struct Row {
    const char* id;
    std::vector<std::string> texts;
  };
  for (const auto& r : {Row{"scene-1", {"1", "Cold open", "2"}}, Row{"scene-2", {"2", "Mara, the problem", "1"}},
                        Row{"scene-3", {"3", "The ridge", "2"}}, Row{"scene-4", {"4", "Building it", "2"}},
                        Row{"scene-5", {"5", "Launch day", "0"}}, Row{"dailies:unsorted", {"Unsorted", "14"}},
                        Row{"dailies:unusable", {"Not usable", "9"}}}) {
    SCOPED_TRACE(r.id);
    EXPECT_EQ(rowTexts(sidebar, r.id), r.texts);
  }
  // The titles take the free width: each row's last item ends at its padding,
  // the counts of scenes and bins alike.
  for (const char* id : {"scene-1", "scene-2", "scene-5", "dailies:unsorted", "dailies:unusable"}) {
    SCOPED_TRACE(id);
    const JSONValue& row = named(sidebar, "row-" + std::string(id));
    const bool scene = std::string(id).rfind("scene-", 0) == 0;
    const JSONValue* ring = scene ? &named(row, "circlesRing") : nullptr;
    const JSONValue& last = !scene                          ? named(row, "binCount")
                            : ring->value("visible", false) ? *ring
                                                            : named(row, "circles");
    EXPECT_NEAR(last.value("x", 0.0) + last.value("width", 0.0), row.value("x", 0.0) + row.value("width", 0.0) - 10,
                0.01);
    const JSONValue& title = named(row, scene ? "sceneTitle" : "binTitle");
    EXPECT_GT(title.value("width", 0.0), 0);
  }
  // Scene 2 is shown, so its row is the current one.
  EXPECT_EQ(named(sidebar, "row-scene-2").value("borderWidth", 0.0), 1.0);
  // The add button and each scene's row say what they do; a bin's row does not rename.
  EXPECT_EQ(named(sidebar, "addScene").value("help", ""), "New scene");
  EXPECT_EQ(named(sidebar, "row-scene-3").value("help", ""), "Double-click to rename");
  EXPECT_EQ(named(sidebar, "row-dailies:unsorted").value("help", ""), "");
  EXPECT_EQ(named(sidebar, "footerTakes").value("text", ""), "214 takes · 3 h 12 m");
  EXPECT_EQ(named(sidebar, "footerCircled").value("text", ""), "7 circled ·");
  EXPECT_EQ(named(sidebar, "footerSuggested").value("text", ""), "6 suggested");
  // The main button, and no made-media heading before there is any made media.
  const auto all = texts(tree);
  EXPECT_NE(std::find(all.begin(), all.end(), "Assemble from circles"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), "7"), all.end());
  EXPECT_EQ(std::find(all.begin(), all.end(), "Made"), all.end());
  EXPECT_EQ(named(tree, "shownTitle").value("text", ""), "2 Mara, the problem");
  EXPECT_FALSE(named(tree, "dailiesDragGhost").value("visible", true));
}

TEST(DailiesScenes, ADraggedTakeIsPicturedBesideTheSceneItIsOver) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "09-dailies-unsorted");
  const auto& room = named(tree, "dailiesRoom");
  const auto& label = named(tree, "dragLabel");
  EXPECT_EQ(texts(label), std::vector<std::string>{"Move to 4 Building it"});
  EXPECT_DOUBLE_EQ(label.value("x", 0.0) - room.value("x", 0.0), 8 + 164);
  EXPECT_DOUBLE_EQ(label.value("y", 0.0) - room.value("y", 0.0), 50 + 93 + 101);
  // The take's own thumbnail, and both pieces cast their shadows.
  const auto& picture = named(tree, "dragPicture");
  EXPECT_TRUE(picture.value("visible", false));
  EXPECT_EQ(named(picture, "dragThumb").value("type", ""), "korvessan::DailiesTakeThumb");
  for (const JSONValue* piece : {&picture, &label}) {
    bool shadow = false;
    for (const auto& child : (*piece)["children"]) shadow = shadow || child.value("type", "") == "GateShadow";
    EXPECT_TRUE(shadow) << piece->value("objectName", "") << " casts no shadow";
  }
  // Scene 4 is the drop target; the Unsorted bin is the one shown.
  EXPECT_EQ(named(tree, "row-scene-4").value("borderWidth", 0.0), 1.5);
  EXPECT_EQ(named(tree, "row-dailies:unsorted").value("borderWidth", 0.0), 1.0);
  EXPECT_EQ(named(tree, "shownTitle").value("text", ""), "Unsorted");
}

namespace {

// The take cards shown in a scene, each with the marks its picture draws.
struct Card {
  bool circled = false;
  bool selected = false;
  bool hovered = false;
  bool synced = false;
  std::string status;
};

std::map<std::string, Card> cards(const JSONValue& tree) {
  std::map<std::string, Card> out;
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& n) {
    if (!n.value("visible", false)) return;
    const std::string name = n.value("objectName", "");
    if (name.rfind("take-take-", 0) == 0) {
      Card c;
      c.circled = named(n, "circleRing").value("visible", false);
      c.selected = named(n, "selectionRing").value("visible", false);
      c.hovered = named(n, "hoverWash").value("visible", false);
      c.synced = named(n, "syncBadge").value("visible", false);
      c.status = named(n, "takeStatus").value("text", "");
      out[name.substr(5)] = c;
      return;
    }
    if (n.contains("children"))
      for (const auto& child : n["children"]) walk(child);
  };
  walk(tree);
  return out;
}

std::vector<std::string> circleCounts(const JSONValue& tree) {
  std::vector<std::string> out;
  for (const char* id : {"scene-1", "scene-2", "scene-3", "scene-4", "scene-5"})
    out.push_back(named(named(tree, "row-" + std::string(id)), "circles").value("text", ""));
  return out;
}

}  // namespace

TEST(DailiesScenes, TheSceneGridDrawsTheFrozenHoverSelectionCirclesAndSync) {
  SnapshotRun run;
  using Marks = std::tuple<bool, bool, bool, bool>;  // circled, selected, hovered, synced
  struct Case {
    const char* scene;
    std::vector<std::string> counts;
    const char* footer;
    std::map<std::string, Marks> takes;
    std::map<std::string, std::string> statuses;
  };
  const std::vector<Case> cases = {
      {"07-dailies",
       {"2", "1", "2", "2", "0"},
       "7 circled ·",
       {{"take-2a-t2", {true, false, false, false}},
        {"take-2a-t3", {false, false, true, false}},
        {"take-2b-t2", {false, false, false, false}}},
       {{"take-2a-t2", "Circled"}}},
      // Nothing circled anywhere, even the take the film circled; the picked take drawn as picked.
      {"07-dailies-first-circle",
       {"0", "0", "0", "0", "0"},
       "0 circled ·",
       {{"take-2a-t2", {false, false, false, false}},
        {"take-2a-t3", {false, true, false, false}},
        {"take-2b-t2", {false, false, false, false}}},
       {}},
      {"07-dailies-synced",
       {"2", "1", "2", "2", "0"},
       "7 circled ·",
       {{"take-2a-t2", {true, false, false, false}},
        {"take-2a-t3", {false, false, false, true}},
        {"take-2b-t2", {false, false, false, true}}},
       {}},
      {"07-dailies-synced-circled",
       {"2", "2", "2", "2", "0"},
       "8 circled ·",
       {{"take-2a-t2", {true, false, false, false}},
        {"take-2a-t3", {true, false, false, true}},
        {"take-2b-t2", {false, false, false, true}}},
       {{"take-2a-t3", "Circled"}, {"take-2b-t2", "Circled with 2A T3"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    const JSONValue tree = drawn(run, c.scene);
    EXPECT_EQ(named(tree, "shownTitle").value("text", ""), "2 Mara, the problem");
    EXPECT_EQ(circleCounts(tree), c.counts);
    EXPECT_EQ(named(tree, "footerCircled").value("text", ""), c.footer);
    const auto shown = cards(tree);
    EXPECT_EQ(shown.size(), 7u);
    for (const auto& [id, want] : c.takes) {
      SCOPED_TRACE(id);
      ASSERT_TRUE(shown.count(id));
      const Card& card = shown.at(id);
      EXPECT_EQ(Marks(card.circled, card.selected, card.hovered, card.synced), want);
    }
    for (const auto& [id, status] : c.statuses) {
      SCOPED_TRACE(id);
      ASSERT_TRUE(shown.count(id));
      EXPECT_EQ(shown.at(id).status, status);
    }
    EXPECT_FALSE(named(tree, "dailiesDragGhost").value("visible", true));
  }
}

TEST(DailiesScenes, TheSceneAndBinShowTheirHeadersStatusesAndTips) {
  SnapshotRun run;
  struct Case {
    const char* scene;
    std::vector<std::string> texts;
  };
  for (const auto& c : {Case{"07-dailies",
                             {"2 Mara, the problem", "7 takes · 3:30", "All 7", "Circled 1", "Suggested 2", "2A",
                              "Wide, window light", "4 takes", "Flubbed line at 0:31", "Not usable as a take",
                              "Soft at 0:06", "Circle T3", "C", "Click a take to watch it"}},
                        Case{"09-dailies-unsorted", {"Accept 9 guesses", "Being dragged", "room tone · No guess"}}}) {
    SCOPED_TRACE(c.scene);
    const auto all = texts(drawn(run, c.scene));
    for (const auto& want : c.texts) {
      SCOPED_TRACE(want);
      EXPECT_NE(std::find(all.begin(), all.end(), want), all.end());
    }
  }
}

TEST(DailiesScenes, TheTakeViewerShowsItsFrozenPlayheadAndTheEditorsWord) {
  SnapshotRun run;
  struct Case {
    const char* scene;
    const char* playState;
    bool synced;
  };
  for (const auto& c : {Case{"08-dailies-take", "Pause", false}, Case{"08-dailies-take-synced", "Play", true}}) {
    SCOPED_TRACE(c.scene);
    const JSONValue tree = drawn(run, c.scene);
    EXPECT_EQ(named(tree, "takeViewerLabel").value("text", ""), "2A T3");
    EXPECT_EQ(named(tree, "takeViewerSubtitle").value("text", ""), "Wide, window light · A011_C002_1021.mov");
    // 229/12 s into a take of 46 s.
    EXPECT_EQ(named(named(tree, "takePosition"), "text").value("text", ""), "0:19 / 0:46");
    EXPECT_EQ(named(tree, "takePlayState").value("accessibleName", ""), c.playState);
    EXPECT_EQ(texts(named(tree, "currentLine")),
              (std::vector<std::string>{"00:19", "Editing was the part nobody wanted."}));
    // The reel is the open take's setup row: four pictures, the open one among them.
    std::vector<std::string> reel;
    for (const auto& child : named(tree, "takeReel")["children"])
      for (const auto& take : child.value("children", JSONValue::array()))
        if (take.value("objectName", "").rfind("reel-", 0) == 0) reel.push_back(take.value("objectName", ""));
    EXPECT_EQ(reel,
              (std::vector<std::string>{"reel-take-2a-t1", "reel-take-2a-t2", "reel-take-2a-t3", "reel-take-2a-t4"}));
    // Drawn as the grid draws a take: the open one ringed, the circled T2 circled.
    for (const auto& id : reel) {
      SCOPED_TRACE(id);
      const auto& picture = named(named(tree, id), "reelPicture");
      EXPECT_EQ(named(picture, "selectionRing").value("visible", false), id == "reel-take-2a-t3");
      EXPECT_EQ(named(picture, "numberCircle").value("visible", false), id == "reel-take-2a-t2");
    }
    // The open take isn't circled: the button's circle is only stroked.
    EXPECT_FALSE(named(tree, "takeCircleFill").value("visible", true));
    EXPECT_EQ(named(tree, "takeReelHint").value("text", ""), "← → takes · ↑ ↓ setups");
    EXPECT_EQ(named(tree, "takeCircleText").value("text", ""), "Circle this take");
    EXPECT_EQ(named(tree, "takeSuggested").value("accessibleName", ""), "Suggested by the editor");
    // The chip's gem is the prism, as on the cards, not the flat agent blue.
    EXPECT_TRUE(named(named(tree, "takeSuggested"), "gemPrism").value("visible", false));
    const auto& say = named(tree, "dailiesSayLine");
    EXPECT_EQ(say.value("accessibleName", "").rfind("The editor: warmest read", 0), 0u);
    EXPECT_EQ(named(say, "sayDetail").value("text", ""),
              "Fits “tired, then proud.” T2, your circle, is a little faster.");
    // Synced: the angles, the sound take first.
    const auto& angles = named(tree, "takeAngles");
    EXPECT_EQ(angles.value("visible", !c.synced), c.synced);
    const std::vector<std::string> angleTexts = {"Angles", "In sync by sound", "2A T3", "2B T2"};
    EXPECT_EQ(texts(angles), c.synced ? angleTexts : std::vector<std::string>{});
    // The scene stays current in the sidebar; the viewer takes the main area.
    EXPECT_EQ(named(tree, "row-scene-2").value("borderWidth", 0.0), 1.0);
    EXPECT_EQ(cards(tree).size(), 0u);
    // The circle's key cap stands 4 points further from its words than the mark does.
    const auto& circleText = named(tree, "takeCircleText");
    EXPECT_DOUBLE_EQ(
        named(tree, "takeCircleKey").value("x", 0.0) - (circleText.value("x", 0.0) + circleText.value("width", 0.0)),
        14);
  }
}

// The take's picture is cut to the box's corners of 2: its corner pixels are
// the canvas around it, pixels a little further in the picture itself (warm
// light down its left side).
TEST(DailiesScenes, TheTakeViewersPictureTakesTheBoxsRoundedCorners) {
  SnapshotRun run;
  const JSONValue tree = drawn(run, "08-dailies-take");
  const JSONValue& box = named(tree, "takePictureBox");
  const QImage shown(QString::fromStdString((run.folder / "08-dailies-take.png").string()));
  ASSERT_EQ(shown.width(), 1440);
  // The pixels the box's corners fall in.
  const int left = int(std::floor(box.value("x", 0.0)));
  const int top = int(std::floor(box.value("y", 0.0)));
  const int bottom = int(std::ceil(box.value("y", 0.0) + box.value("height", 0.0))) - 1;
  struct Corner {
    const char* name;
    int x, y, inX, inY;
  };
  for (const Corner& c : {Corner{"top left", left, top, 1, 1}, Corner{"bottom left", left, bottom, 1, -1}}) {
    SCOPED_TRACE(c.name);
    const QColor corner = shown.pixelColor(c.x, c.y);
    const QColor inside = shown.pixelColor(c.x + 4 * c.inX, c.y + 4 * c.inY);
    ASSERT_GT(inside.value(), 20) << "the picture is as dark as the canvas there";
    EXPECT_LT(corner.value(), inside.value() / 2) << "the picture runs square into the corner";
  }
}

}  // namespace korvessan::testing::dailiesscenestests
