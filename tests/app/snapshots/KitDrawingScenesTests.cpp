// What the kit draws for the views, read from the application's pictures:
// the room switcher's selected pill casts its shadow, a locked scene's tile
// shows its picture in grey under its hatching, and the spend bar's rounded track cuts its
// segments round.
#include "app/snapshots/SnapshotRunnerSupport.hpp"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace korvessan::kit_drawing_scenes {
namespace {

using namespace testing;

struct Drawn {
  JSONValue tree;
  QImage picture;
};

Drawn drawScene(SnapshotRun& run, const std::string& scene) {
  const DrawnScene drawn = run.draw(scene);
  return {drawn.tree, QImage(QString::fromStdString((run.folder / (scene + ".png")).string()))};
}

int chroma(QRgb p) {
  return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)});
}

// On the switcher's near-black well the shadow darkens the pixels by a level
// or two: the tree shows where it lies, under the selected pill alone.
TEST(KitDrawingScenes, TheSelectedRoomsPillCastsItsShadowBelowIt) {
  SnapshotRun run;
  const Drawn shell = drawScene(run, "00-shell");
  ASSERT_FALSE(shell.picture.isNull());
  for (const char* room : {"room-dailies", "room-cut", "room-finish"}) {
    SCOPED_TRACE(room);
    const JSONValue& pill = named(shell.tree, room);
    const JSONValue* shadow = nullptr;
    each(pill, [&](const JSONValue& n) {
      if (n.value("type", "") == "GateShadow" && n.value("visible", false)) shadow = &n;
    });
    EXPECT_EQ(shadow != nullptr, pill.value("selected", false));
    if (!shadow) continue;
    // Below the pill by its offset, spread a blur's width round it.
    const double pillBottom = pill.value("y", 0.0) + pill.value("height", 0.0);
    EXPECT_GT(shadow->value("y", 0.0) + shadow->value("height", 0.0), pillBottom);
    EXPECT_LE(shadow->value("x", 0.0), pill.value("x", 0.0));
  }
}

TEST(KitDrawingScenes, ALockedScenesTileShowsItsPictureInGrey) {
  SnapshotRun run;
  const Drawn locks = drawScene(run, "34-lock-scenes");
  ASSERT_FALSE(locks.picture.isNull());
  struct Case {
    const char* tile;
    bool locked;
  };
  // Scenes 1, 2 and 5 are locked in the scene.
  const std::vector<Case> cases = {
      {"tile-scene-1", true},  {"tile-scene-2", true},  {"tile-scene-5", true},
      {"tile-scene-3", false}, {"tile-scene-4", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tile);
    const JSONValue& tile = named(locks.tree, c.tile);
    // The tile's ground: its panel, whose own tint every grey picture keeps.
    const JSONValue* ground = nullptr;
    each(tile, [&](const JSONValue& n) {
      if (!ground && n.value("type", "") == "Rectangle" && n.contains("color")) ground = &n;
    });
    ASSERT_TRUE(ground);
    const int groundChroma = chroma(QColor(QString::fromStdString(ground->value("color", ""))).rgba());
    // Across the tile's middle, clear of its texts.
    int most = 0;
    const double x = tile.value("x", 0.0), y = tile.value("y", 0.0) + tile.value("height", 0.0) / 2;
    for (double dx = 10; dx < tile.value("width", 0.0) - 10; dx += 6)
      most = std::max(most, chroma(locks.picture.pixel(int(x + dx), int(y))));
    if (c.locked)
      EXPECT_LE(most, groundChroma + 2);
    else
      EXPECT_GT(most, groundChroma + 4);
  }
}

// Hatching at opacity 0.08 is white lines at 0.08: a locked scene's tile and
// an empty picture of the script, each hatching's own strength under every
// opacity down the tree to it.
TEST(KitDrawingScenes, HatchingsDrawTheirLinesAtTheOpacityTheirViewsGive) {
  SnapshotRun run;
  struct Case {
    const char* scene;
    const char* name;
    std::size_t atLeast;
  };
  const Case cases[] = {{"34-lock-scenes", "lockHatching", 3}, {"71-script-drafting", "emptyHatching", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    const JSONValue tree = run.draw(c.scene).tree;
    std::vector<double> lines;
    std::function<void(const JSONValue&, double)> walk = [&](const JSONValue& n, double opacity) {
      if (!n.value("visible", false)) return;
      opacity *= n.value("opacity", 1.0);
      if (n.value("objectName", "") == c.name) lines.push_back(opacity * n.value("strength", 1.0));
      if (n.contains("children"))
        for (const JSONValue& child : n["children"]) walk(child, opacity);
    };
    walk(tree, 1);
    ASSERT_GE(lines.size(), c.atLeast);
    for (double opacity : lines) EXPECT_NEAR(opacity, 0.08, 0.001);
  }
}

int distance(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The first segment starts at the bar's leading end, under the track's
// 4-point curve: its corner pixels show the pane behind, not the segment.
TEST(KitDrawingScenes, TheSpendBarsRoundedTrackCutsItsFirstSegmentRound) {
  SnapshotRun run;
  const Drawn engines = drawScene(run, "54-settings-engines");
  ASSERT_FALSE(engines.picture.isNull());
  const double scale = engines.picture.width() / engines.tree.value("width", 1.0);
  const JSONValue& bar = named(engines.tree, "spendBar");
  const JSONValue* first = nullptr;
  each(bar, [&](const JSONValue& n) {
    if (!first && n.value("objectName", "") == "spendSegment") first = &n;
  });
  ASSERT_TRUE(first);
  ASSERT_NEAR(first->value("x", 0.0), bar.value("x", 0.0), 0.01);
  const QRgb segment = QColor(QString::fromStdString(first->value("color", ""))).rgb();
  auto at = [&](double x, double y) { return engines.picture.pixel(int(x * scale), int(y * scale)); };
  const double x = bar.value("x", 0.0), y = bar.value("y", 0.0), h = bar.value("height", 0.0);
  const QRgb pane = at(x, y - 3);
  ASSERT_GT(distance(pane, segment), 30) << "the segment stands out from the pane";
  for (double cornerY : {y, y + h - 1 / scale}) {
    SCOPED_TRACE(cornerY);
    const QRgb corner = at(x, cornerY);
    EXPECT_LT(distance(corner, pane), distance(corner, segment));
  }
  const QRgb inside = at(x + 2, y + h / 2);
  EXPECT_LT(distance(inside, segment), distance(inside, pane));
}

}  // namespace
}  // namespace korvessan::kit_drawing_scenes
