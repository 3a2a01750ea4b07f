// The kit's controls as the real korvessan-app draws them: the item trees of
// the gallery scenes, and hover and press from synthetic pointer events.
#include "app/kit/GateTokens.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// Both come from one run, so a position read from the tree can be looked up as a pixel in the
// picture.
struct ControlsScene {
  JSONValue tree;
  QImage picture;
};

// Runs the app once for the named scene and loads both results before run goes out of scope. The
// environment is taken by value, so adding the tree's path leaves the caller's map alone. A failed
// run is only recorded, because gtest's ASSERT macros need a function returning void.
ControlsScene drawControls(const std::string& name, std::map<std::string, std::string> environment = {}) {
  SnapshotRun run;
  environment["KORVESSAN_SNAPSHOT_TREE"] = (run.folder / "tree.json").string();
  auto result = run.app({"--snapshot", name, "s.png"}, environment);
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  ControlsScene scene;
  scene.tree = JSONValue::parse(readText(run.folder / "tree.json"));
  scene.picture = QImage(QString::fromStdString((run.folder / "s.png").string()));
  return scene;
}

// The -1 stands in for a missing width, so a node without one fails its size check instead of
// matching by chance.
double width(const JSONValue& n) {
  return n.value("width", -1.0);
}
double height(const JSONValue& n) {
  return n.value("height", -1.0);
}

// Goes through the same conversion as the tokens' own srgb(), so the expected colour follows the
// table when a token changes. An unknown name records a failure and gives an invalid QColor.
QColor token(const std::string& group, const std::string& name) {
  for (const auto& t : GateTokens::colours())
    if (t.group == group && t.name == name) {
      auto c = t.srgb();
      return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue), float(c.opacity));
    }
  ADD_FAILURE() << group << "." << name;
  return {};
}

// One step of 255 either way absorbs rounding to 8 bits. Alpha isn't compared, so the wanted
// colour should be an opaque one.
void expectColour(QRgb got, const QColor& want) {
  EXPECT_NEAR(qRed(got), want.red(), 1);
  EXPECT_NEAR(qGreen(got), want.green(), 1);
  EXPECT_NEAR(qBlue(got), want.blue(), 1);
}

// 0 is Qt's PlainText. Any other format could let markup in a title be interpreted instead of
// shown.
void expectControlTextsPlain(const JSONValue& tree) {
  int texts = 0;
  each(tree, [&](const JSONValue& n) {
    if (!n.contains("textFormat")) return;
    ++texts;
    EXPECT_EQ(n["textFormat"], 0) << n.value("type", "") << " " << n.value("text", "");
  });
  // Without a minimum, a tree that lost its texts would pass with nothing checked.
  EXPECT_GT(texts, 5);
}

TEST(KitControls, ButtonsHaveTheSizesOfTheirSize) {
  auto scene = drawControls("kit-buttons");
  const auto& tree = scene.tree;
  // Height depends on the size alone: all five kinds share it, so "ghost-large" and "danger-large"
  // must both be 36.
  for (auto [size, h] : std::vector<std::pair<std::string, double>>{{"regular", 28}, {"large", 36}, {"small", 22}})
    for (const char* kind : {"normal", "steel", "ghost", "danger", "ghostDanger"}) {
      SCOPED_TRACE(std::string(kind) + "-" + size);
      EXPECT_EQ(height(named(tree, std::string(kind) + "-" + size)), h);
    }
  EXPECT_EQ(width(named(tree, "icon-only")), 28);
  EXPECT_EQ(height(named(tree, "icon-only")), 28);
  // A long title is never cut: the button is wider than its text.
  const auto& longTitle = named(tree, "long-title");
  // Taking the widest text makes the result independent of the order in which the nodes are
  // visited.
  double textWidth = 0;
  each(longTitle, [&](const JSONValue& n) {
    if ((n.value("type", "") == "Text" || n.value("type", "") == "GateText")) textWidth = std::max(textWidth, width(n));
  });
  EXPECT_EQ(width(longTitle), textWidth + 22);
  // Steel is semibold except small.
  auto weight = [&](const std::string& name) {
    // Stays 0 when no text reads "Turn over", which then fails against 600 or 500 below.
    int w = 0;
    each(named(tree, name), [&](const JSONValue& n) {
      if ((n.value("type", "") == "Text" || n.value("type", "") == "GateText") && n.value("text", "") == "Turn over")
        w = n["fontWeight"];
    });
    return w;
  };
  EXPECT_EQ(weight("steel-regular"), 600);
  EXPECT_EQ(weight("steel-large"), 600);
  EXPECT_EQ(weight("steel-small"), 500);
  EXPECT_EQ(named(tree, "normal-disabled")["opacity"], 0.4);
  expectControlTextsPlain(tree);
}

TEST(KitControls, TheSmallPiecesHaveTheirSizes) {
  auto scene = drawControls("kit-controls");
  const auto& tree = scene.tree;
  for (const char* chip :
       {"chip-plain", "chip-director", "chip-agent", "chip-ok", "chip-bad", "chip-label", "chip-icon"})
    EXPECT_EQ(height(named(tree, chip)), 20) << chip;
  EXPECT_EQ(width(named(tree, "kbd-one")), 22);
  EXPECT_EQ(height(named(tree, "kbd-one")), 22);
  EXPECT_GT(width(named(tree, "kbd-word")), 22);
  const auto& avatar = named(tree, "avatar");
  EXPECT_EQ(width(avatar), 24);
  EXPECT_EQ(height(avatar), 24);
  // Stops the test here, since indexing a const JSON object by a key it lacks is undefined.
  ASSERT_TRUE(avatar.contains("children"));
  EXPECT_EQ(avatar["children"][0]["text"], "DW");
  EXPECT_NEAR(avatar["children"][0]["fontPixels"].get<double>(), 10.32, 1e-6);
  EXPECT_EQ(named(tree, "avatar-one-word")["children"][0]["text"], "D");
  for (const char* h28 : {"segmented", "segmented-none", "select", "select-wide", "select-empty"})
    EXPECT_EQ(height(named(tree, h28)), 28) << h28;
  EXPECT_EQ(width(named(tree, "select-wide")), 200);
  // The select's chevron: the symbol at 8, semibold, as the titlebar's crumbs draw theirs.
  for (const char* s : {"select", "select-wide", "select-empty"}) {
    // Looked up within its own select, so each of the three must have a chevron. A null result
    // ends the test before it is read.
    const JSONValue* chevron = find(named(tree, s), "selectChevron");
    ASSERT_TRUE(chevron) << s;
    EXPECT_NEAR(chevron->value("fontPixels", 0.0), 8, 0.01) << s;
    EXPECT_EQ(chevron->value("fontWeight", 0), 600) << s;
  }
  for (const char* s : {"switch-off", "switch-on"}) {
    const auto& track = *find(named(tree, s), "switch");
    EXPECT_EQ(width(track), 32);
    EXPECT_EQ(height(track), 18);
  }
  EXPECT_EQ(width(*find(named(tree, "check-on"), "box")), 15);
  EXPECT_EQ(height(*find(named(tree, "check-on"), "box")), 15);
  EXPECT_EQ(width(named(tree, "radio-on")), 15);
  EXPECT_EQ(height(named(tree, "radio-off")), 15);
  // Kind chips: 24 high, 3 apart.
  std::vector<const JSONValue*> chips;
  // Only the rectangles are chips; any other child of the row would upset both the count and the
  // gaps.
  for (const auto& child : named(tree, "kinds")["children"])
    if (child.value("type", "") == "Rectangle") chips.push_back(&child);
  ASSERT_EQ(chips.size(), 5u);
  for (std::size_t i = 0; i < chips.size(); ++i) {
    EXPECT_EQ(height(*chips[i]), 24);
    if (i) {
      // The gap is this chip's left edge less the previous one's right edge: a chip at 10 that is
      // 40 wide puts the next at 53. The first chip has no neighbour, and i - 1 would wrap there.
      EXPECT_EQ((*chips[i])["x"].get<double>() - (*chips[i - 1])["x"].get<double>() - width(*chips[i - 1]), 3);
    }
  }
  for (const char* p : {"progress-none", "progress-half", "progress-sweep"}) EXPECT_EQ(height(named(tree, p)), 4) << p;
  // Half of the 120 that a full bar fills. The over case below must stop at that same 120, so a
  // value past the end doesn't spill out of the track.
  EXPECT_EQ(width(*find(named(tree, "progress-half"), "fill")), 60);
  EXPECT_FALSE((*find(named(tree, "progress-none"), "fill"))["visible"].get<bool>());
  EXPECT_EQ(width(*find(named(tree, "progress-over"), "fill")), 120);
  EXPECT_EQ(width(named(tree, "spinner")), 14);
  EXPECT_EQ(height(named(tree, "spinner")), 14);
  // The placeholder shows exactly while the text is empty.
  EXPECT_TRUE((*find(named(tree, "area-empty"), "placeholder"))["visible"].get<bool>());
  EXPECT_FALSE((*find(named(tree, "area-text"), "placeholder"))["visible"].get<bool>());
  expectControlTextsPlain(tree);
}

TEST(KitControls, HoverAndPressChangeTheFillAsTheKindSays) {
  // Drawn once without a pointer, only to learn where the buttons lie; each case then draws the
  // scene afresh.
  auto rest = drawControls("kit-buttons");
  struct Case {
    std::string button;
    std::string pointer;
    std::string group, name;  // the fill at the button's left edge
    double shift;             // how far the body moved down
  };
  // A normal button has a different fill for rest, hover and press, and its body drops by 0.5 when
  // pressed. A ghost button keeps its hover fill under a press and doesn't move.
  const std::vector<Case> cases = {
      {"normal-regular", "", "surface", "raised", 0},       {"normal-regular", "hover", "surface", "hover", 0},
      {"normal-regular", "press", "surface", "panel", 0.5}, {"ghost-regular", "", "surface", "ground", 0},
      {"ghost-regular", "hover", "surface", "raised", 0},   {"ghost-regular", "press", "surface", "raised", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button + " " + c.pointer);
    const auto& at = named(rest.tree, c.button);
    // Four in from the left edge at half height, the point lands on the fill, away from the title
    // and the corners. It serves both as the pointer's position and as the pixel sampled later.
    double x = at["x"].get<double>() + 4, y = at["y"].get<double>() + height(at) / 2;
    std::map<std::string, std::string> environment;
    // At rest the variable stays unset. Otherwise it reads like "24.000000,50.000000", with
    // ",press" added for a press.
    if (!c.pointer.empty())
      environment["KORVESSAN_SNAPSHOT_POINTER"] =
          std::to_string(x) + "," + std::to_string(y) + (c.pointer == "press" ? ",press" : "");
    auto scene = drawControls("kit-buttons", environment);
    const auto& button = named(scene.tree, c.button);
    // A pressed button must report hovered as well, since the pointer is over it.
    EXPECT_EQ(button.value("hovered", false), !c.pointer.empty());
    EXPECT_EQ(button.value("pressed", false), c.pointer == "press");
    // Tree positions are used directly as pixel positions, so this holds only while the picture is
    // drawn at a scale of 1.
    expectColour(scene.picture.pixel(int(x), int(y)), token(c.group, c.name));
    // Positions in the tree are the scene's, not relative to the parent, so the button's own y is
    // taken off to leave the body's shift.
    EXPECT_EQ(button["children"][0]["y"].get<double>() - button["y"].get<double>(), c.shift);
  }
}

}  // namespace
