// The scene strip: its span, widths and mappings, the current scene and the
// tile labels; the gesture machine's table; and the real strip in
// korvessan-app, laid out and driven by synthetic mouse events.
#include "app/kit/StripGestures.hpp"
#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace korvessan::testing::scenestriptests {

using namespace korvessan;
using namespace korvessan::testing;

namespace {

StripScene scene(std::string id, double start, double end, bool locked = false) {
  StripScene s;
  s.id = std::move(id);
  s.start = start;
  s.end = end;
  s.locked = locked;
  return s;
}

// 10 points a second: A 0–10 and B 10–20 side by side, a gap in time, C 25–30.
const std::vector<StripScene> abc = {scene("A", 0, 10), scene("B", 10, 20), scene("C", 25, 30)};

TEST(SceneStrip, SpanWidthsAndBothMappings) {
  StripLayout l(abc, 30, 304);
  EXPECT_DOUBLE_EQ(l.span(), 30);
  EXPECT_DOUBLE_EQ(l.usable(), 300);
  EXPECT_DOUBLE_EQ(l.width(2), 50);
  EXPECT_DOUBLE_EQ(l.left(1), 102);
  EXPECT_DOUBLE_EQ(l.left(2), 204);
  struct {
    double t, x;
  } toX[] = {{5, 50}, {10, 102}, {22, 204}, {27.5, 229}, {-5, 0}, {40, 254}};
  for (auto c : toX) EXPECT_DOUBLE_EQ(l.x(c.t), c.x) << c.t;
  struct {
    double x, t;
  } toTime[] = {{50, 5}, {101, 10}, {203, 25}, {229, 27.5}, {500, 30}, {-10, 0}};
  for (auto c : toTime) EXPECT_DOUBLE_EQ(l.time(c.x), c.t) << c.x;

  // Without scenes the mapping is linear over the whole width, unclamped one
  // way and clamped to 0 … T the other.
  StripLayout none({}, 60, 600);
  EXPECT_DOUBLE_EQ(none.x(-1), -10);
  EXPECT_DOUBLE_EQ(none.time(700), 60);
  EXPECT_DOUBLE_EQ(StripLayout({}, 0, 100).span(), 0.001);
  // The span follows the latest end when the duration is shorter.
  EXPECT_DOUBLE_EQ(StripLayout(abc, 10, 304).span(), 30);
  // A scene ending before it starts counts as 0 s and is drawn 2 points wide.
  StripLayout backwards({scene("A", 0, 10), scene("X", 10, 5), scene("B", 10, 20)}, 20, 304);
  EXPECT_DOUBLE_EQ(backwards.width(1), 0);
  EXPECT_DOUBLE_EQ(backwards.drawnWidth(1), 2);
  EXPECT_DOUBLE_EQ(backwards.left(2), 156);
  EXPECT_DOUBLE_EQ(backwards.x(15), 154 + 75);  // the mapping walks by w(i), not the drawn 2 points
}

TEST(SceneStrip, TheCurrentSceneAndTheTileLabels) {
  EXPECT_EQ(currentScene(abc, std::nullopt), std::nullopt);
  EXPECT_EQ(currentScene({}, 3.0), std::nullopt);
  struct {
    double playhead;
    std::size_t index;
  } cases[] = {{15, 1}, {10, 1}, {22, 2}, {-1, 2}, {30, 2}, {0, 0}};
  for (auto c : cases) EXPECT_EQ(currentScene(abc, c.playhead), c.index) << c.playhead;

  struct {
    double width;
    bool locked, names;
    TileLabel shows;
  } labels[] = {{17.9, true, true, {}},  {18, true, true, {true, false}},  {18, false, true, {}},
                {33.9, false, true, {}}, {34, false, true, {false, true}}, {34, true, true, {true, true}},
                {200, true, false, {}},  {200, false, false, {}}};
  for (auto c : labels) EXPECT_EQ(tileLabel(c.width, c.locked, c.names), c.shows) << c.width << " " << c.locked;

  StripScene passage = scene("p", 0, 1);
  passage.passage = true;
  passage.number = 4;
  EXPECT_EQ(passage.label(), "");
  StripScene titled = scene("s", 0, 1);
  titled.number = 12;
  EXPECT_EQ(titled.label(), "12");
  titled.title = "Kitchen";
  EXPECT_EQ(titled.label(), "12 Kitchen");
}

// What the host was asked, in order.
struct Recorder {
  std::vector<std::string> calls;
  StripGestureHost host() {
    return {[this](double t) { calls.push_back(fmt("seek", t)); },
            [this](double a, double b) { calls.push_back(fmt("range", a) + fmt("", b)); },
            [this](bool drawn) { calls.push_back(drawn ? "end true" : "end false"); },
            [this](StripCursor c) { calls.push_back("cursor " + std::to_string(int(c))); }};
  }
  static std::string fmt(const char* what, double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %.3f", what, v);
    return text;
  }
};

struct Drag {
  double press;
  std::vector<double> moves;
  bool shift = false;
};

std::vector<std::string> perform(const StripGestureInputs& in, const Drag& drag,
                                 std::function<void(StripGestureInputs&)> between = {}) {
  StripLayout layout(abc, 30, 304);
  Recorder r;
  StripGestures g;
  auto inputs = in;
  g.change(layout, inputs, r.host(), drag.press, drag.press, drag.shift);
  for (double x : drag.moves) {
    if (between) between(inputs);
    g.change(layout, inputs, r.host(), drag.press, x, drag.shift);
  }
  g.release(r.host());
  EXPECT_FALSE(g.dragging());
  EXPECT_EQ(g.mode(), StripGestures::Mode::seek);
  return r.calls;
}

using Calls = std::vector<std::string>;
const std::string closed = "cursor " + std::to_string(int(StripCursor::closedHand));
const std::string open = "cursor " + std::to_string(int(StripCursor::openHand));

TEST(SceneStrip, GesturesTurnPressesIntoSeeksAndStretches) {
  const StripGestureInputs seekOnly{false, true, true, StripRange{2, 6}};
  const StripGestureInputs drawing{true, false, false, std::nullopt};
  const StripGestureInputs editable{true, true, false, StripRange{2, 6}};
  const StripGestureInputs narrow{true, true, false, StripRange{4, 5.2}};  // edges 12 points apart
  struct Case {
    const char* what;
    StripGestureInputs in;
    Drag drag;
    Calls calls;
  } cases[] = {
      {"without a stretch handler every change seeks", seekOnly, {50, {60}, true}, {"seek 5.000", "seek 6.000"}},
      {"a plain click seeks once, at the press", drawing, {50, {}}, {"seek 5.000"}},
      {"a plain drag seeks at every change", drawing, {50, {51, 70}}, {"seek 5.000", "seek 5.100", "seek 7.000"}},
      {"a 3-point wobble draws nothing and seeks at release", drawing, {50, {53, 47}, true}, {"seek 5.000"}},
      {"a drawn stretch starts past 3 points", drawing, {50, {53, 80}, true}, {"range 5.000 8.000", "end true"}},
      {"drawing leftwards keeps lower ≤ upper", drawing, {80, {40}, true}, {"range 4.000 8.000", "end true"}},
      {"drawing mode draws over the stretch too",
       {true, true, true, StripRange{2, 6}},
       {40, {90}},
       {"range 4.000 9.000", "end true"}},
      {"a moved stretch stops at 0 and at T − length",
       editable,
       {40, {-500, 1000}},
       {closed, "range 0.000 4.000", "range 26.000 30.000", "end false", open}},
      {"a click inside the stretch seeks at release", editable, {40, {41}}, {closed, "seek 4.000", open}},
      {"the lower edge keeps the minimum length", editable, {20, {70}}, {"range 5.900 6.000", "end false"}},
      {"the upper edge stops at T", editable, {60, {1000}}, {"range 2.000 30.000", "end false"}},
      {"the lower edge stops at 0", editable, {20, {-40}}, {"range 0.000 6.000", "end false"}},
      {"a narrow stretch's left half takes the lower edge", narrow, {45, {20}}, {"range 2.000 5.200", "end false"}},
      {"a narrow stretch's right half takes the upper edge", narrow, {47, {80}}, {"range 4.000 8.000", "end false"}},
      {"not editable: a drag on the stretch seeks",
       {true, false, false, StripRange{2, 6}},
       {40, {41}},
       {"seek 4.000", "seek 4.100"}},
      {"not editable: with Shift it draws",
       {true, false, false, StripRange{2, 6}},
       {40, {90}, true},
       {"range 4.000 9.000", "end true"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(perform(c.in, c.drag), c.calls);
  }
}

TEST(SceneStrip, AMoveKeepsItsLengthWhileResizingReadsTheBoundsAfresh) {
  // The host passes a longer stretch during the move: the length taken at the
  // press holds.
  auto moved = perform({true, true, false, StripRange{2, 6}}, {40, {200}}, [](StripGestureInputs& in) {
    in.range = StripRange{2, 10};
  });
  EXPECT_EQ(moved, (Calls{closed, "range 17.800 21.800", "end false", open}));
  // The upper bound the host passes next is the one the lower edge keeps.
  auto resized = perform({true, true, false, StripRange{2, 6}}, {20, {30}}, [](StripGestureInputs& in) {
    in.range = StripRange{in.range->lower, 9};
  });
  EXPECT_EQ(resized, (Calls{"range 3.000 9.000", "end false"}));
}

TEST(SceneStrip, HoverCursorsAndTheAccessibilityAdjustment) {
  StripLayout layout(abc, 30, 304);
  auto cursorAt = [&](StripGestureInputs in, std::optional<double> x) {
    Recorder r;
    StripGestures().hover(layout, in, r.host(), x);
    return r.calls;
  };
  auto one = [](StripCursor c) { return Calls{"cursor " + std::to_string(int(c))}; };
  EXPECT_EQ(cursorAt({false, true, true, StripRange{2, 6}}, 40), Calls{});
  EXPECT_EQ(cursorAt({false, true, true, StripRange{2, 6}}, std::nullopt), one(StripCursor::arrow));
  EXPECT_EQ(cursorAt({true, true, true, StripRange{2, 6}}, 40), one(StripCursor::crosshair));
  EXPECT_EQ(cursorAt({true, true, false, std::nullopt}, 40), one(StripCursor::arrow));
  EXPECT_EQ(cursorAt({true, false, false, StripRange{2, 6}}, 40), one(StripCursor::arrow));
  EXPECT_EQ(cursorAt({true, true, false, StripRange{2, 6}}, 21), one(StripCursor::resizeLeftRight));
  EXPECT_EQ(cursorAt({true, true, false, StripRange{2, 6}}, 58), one(StripCursor::resizeLeftRight));
  EXPECT_EQ(cursorAt({true, true, false, StripRange{2, 6}}, 40), one(StripCursor::openHand));
  EXPECT_EQ(cursorAt({true, true, false, StripRange{2, 6}}, 90), one(StripCursor::arrow));

  EXPECT_EQ(stripIncrement(abc, std::nullopt), std::nullopt);
  EXPECT_EQ(stripIncrement({}, 3.0), std::nullopt);
  EXPECT_EQ(stripIncrement(abc, 5.0), 10);
  EXPECT_EQ(stripIncrement(abc, 27.0), 25);  // the last scene seeks to its own start
  EXPECT_EQ(stripDecrement(abc, 10.5), 0);   // half a second in: the scene before
  EXPECT_EQ(stripDecrement(abc, 11.0), 10);  // a second or more in: this scene's start
  EXPECT_EQ(stripDecrement(abc, 0.3), 0);
  EXPECT_EQ(stripDecrement(abc, 22.0), 10);  // in a gap the last scene is current: 22 − 25 < 1
}

// ---- the strip in korvessan-app

struct Drawn {
  JSONValue tree;
  int status = -1;
};

Drawn drawStrip(const std::string& events = {}) {
  SnapshotRun run;
  std::map<std::string, std::string> environment{{"KORVESSAN_SNAPSHOT_TREE", (run.folder / "tree.json").string()}};
  if (!events.empty()) environment["KORVESSAN_SNAPSHOT_EVENTS"] = events;
  auto result = run.app({"--snapshot", "kit-strip", "s.png"}, environment);
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  Drawn d;
  d.status = result.termination.status;
  d.tree = JSONValue::parse(readText(run.folder / "tree.json"));
  return d;
}

// The scene's seven scenes, as KitStrip.qml has them.
std::vector<StripScene> galleryScenes() {
  return {scene("s1", 0, 12),          scene("s2", 12, 20, true), scene("p1", 20, 22),  scene("s3", 22, 40),
          scene("s4", 40, 41.5, true), scene("s5", 41.5, 42.5),   scene("s6", 42.5, 60)};
}

// The host's log without the cursor lines.
Calls logOf(const JSONValue& tree, const std::string& strip, bool cursors = false) {
  Calls out;
  auto text = QString::fromStdString(named(tree, strip + "-log").value("text", ""));
  for (const auto& line : text.split(';', Qt::SkipEmptyParts))
    if (cursors || !line.startsWith("cursor ")) out.push_back(line.toStdString());
  return out;
}

std::string at(double x, double y, const char* extra = "") {
  return std::to_string(x) + " " + std::to_string(y) + extra;
}

TEST(SceneStrip, TheGalleryStripIsLaidOutAsTheTableSays) {
  auto d = drawStrip();
  const auto& normal = named(d.tree, "strip-normal");
  const auto& tall = named(d.tree, "strip-tall");
  EXPECT_EQ(normal.value("height", 0.0), 44);
  EXPECT_EQ(tall.value("height", 0.0), 64);
  StripLayout layout(galleryScenes(), 60, 860);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const auto& tile = named(normal, "tile-" + std::to_string(i));
    EXPECT_NEAR(tile.value("x", 0.0), 20 + layout.left(i), 0.01);
    EXPECT_NEAR(tile.value("width", 0.0), layout.drawnWidth(i), 0.01);
    EXPECT_EQ(tile.value("y", 0.0), 28);
    EXPECT_EQ(tile.value("height", 0.0), 24);
    EXPECT_EQ(named(tall, "tile-" + std::to_string(i)).value("height", 0.0), 40);
  }
  // Labels: text from 34 points, the lock alone on the 21-point locked tile,
  // nothing on the 14-point one or the passage.
  auto labelShown = [&](int i) {
    return named(named(normal, "tile-" + std::to_string(i)), "label").value("visible", false);
  };
  auto lockShown = [&](int i) {
    return named(named(normal, "tile-" + std::to_string(i)), "lock").value("visible", false);
  };
  EXPECT_TRUE(labelShown(0));
  EXPECT_EQ(named(named(normal, "tile-0"), "labelText").value("text", ""), "1 Kitchen");
  EXPECT_TRUE(lockShown(1));
  EXPECT_TRUE(named(named(normal, "tile-1"), "labelText").value("visible", false));
  EXPECT_FALSE(labelShown(2));  // a passage, 28 points wide
  EXPECT_TRUE(lockShown(4));    // locked, 21 points wide: the lock alone
  EXPECT_FALSE(named(named(normal, "tile-4"), "labelText").value("visible", true));
  EXPECT_FALSE(labelShown(5));  // 14 points wide
  EXPECT_TRUE(named(named(normal, "tile-0"), "changed").value("visible", false));
  EXPECT_FALSE(named(named(normal, "tile-3"), "changed").value("visible", true));

  // The stretch: from x(24), 28 high at y 6, with its handles.
  const auto& stretch = named(normal, "stretch");
  EXPECT_NEAR(stretch.value("x", 0.0), 20 + layout.x(24), 0.01);
  EXPECT_NEAR(stretch.value("width", 0.0), layout.x(30) - layout.x(24), 0.01);
  EXPECT_EQ(stretch.value("y", 0.0), 26);
  EXPECT_EQ(stretch.value("height", 0.0), 28);
  EXPECT_TRUE(find(normal, "stretch-handle-0") && find(normal, "stretch-handle-1"));
  // The strip that only seeks shows its stretch without handles.
  EXPECT_FALSE(find(named(d.tree, "strip-seek"), "stretch-handle-0"));

  // The playhead centred on x(30) at y 20, 36 high; marks centred at y 39.
  const auto& playhead = named(normal, "playhead");
  EXPECT_NEAR(playhead.value("x", 0.0) + 5, 20 + layout.x(30), 0.01);
  EXPECT_EQ(playhead.value("y", 0.0), 22);
  EXPECT_EQ(playhead.value("height", 0.0), 36);
  const auto& mark = named(normal, "mark-0");
  EXPECT_NEAR(mark.value("x", 0.0) + 9, 20 + layout.x(5), 0.01);
  EXPECT_EQ(mark.value("y", 0.0) + 9, 20 + 39);
  // Tall: the playhead at y 28, 52 high, marks at 55; the playhead after the
  // last scene stands at the last tile's right edge.
  StripLayout tallLayout(galleryScenes(), 64, 860);
  const auto& tallPlayhead = named(tall, "playhead");
  EXPECT_EQ(tallPlayhead.value("height", 0.0), 52);
  EXPECT_EQ(tallPlayhead.value("y", 0.0), 84 + 2);
  EXPECT_NEAR(tallPlayhead.value("x", 0.0) + 5, 20 + tallLayout.left(6) + tallLayout.width(6), 0.01);
  EXPECT_EQ(named(tall, "mark-0").value("y", 0.0) + 9, 84 + 55);
}

TEST(SceneStrip, SyntheticMouseEventsOnTheOffscreenStrip) {
  StripLayout layout(galleryScenes(), 60, 860);
  auto X = [&](double t) { return 20 + layout.x(t); };
  const double y = 40;  // over the normal strip's tiles
  // A plain click seeks once.
  {
    auto d = drawStrip("press " + at(X(6), y) + "|release " + at(X(6), y));
    EXPECT_EQ(logOf(d.tree, "strip-normal"), (Calls{"seek 6.000"}));
  }
  // A 3-point wobble with Shift draws nothing; the release seeks to the press.
  {
    auto d = drawStrip("press " + at(X(6), y, " shift") + "|move " + at(X(6) + 3, y, " shift") + "|release " +
                       at(X(6) + 3, y, " shift"));
    EXPECT_EQ(logOf(d.tree, "strip-normal"), (Calls{"seek 6.000"}));
  }
  // A drawn stretch, and only that, ends with onRangeEnd(true).
  {
    auto d = drawStrip("press " + at(X(5), y, " shift") + "|move " + at(X(8), y) + "|release " + at(X(8), y));
    EXPECT_EQ(logOf(d.tree, "strip-normal"), (Calls{"range 5.000 8.000", "end true"}));
  }
  // A moved stretch stops at 0 and at T − its length; the move ends with false.
  {
    auto d =
        drawStrip("press " + at(X(27), y) + "|move " + at(0, y) + "|move " + at(899, y) + "|release " + at(899, y));
    EXPECT_EQ(logOf(d.tree, "strip-normal"), (Calls{"range 0.000 6.000", "range 54.000 60.000", "end false"}));
    EXPECT_NEAR(named(named(d.tree, "strip-normal"), "stretch").value("x", 0.0), X(54), 0.01);
  }
  // Edges 12 points apart (10 points a second, no scenes): the left half
  // takes the lower edge, the right half the upper.
  {
    const double ny = 180;
    auto d = drawStrip("press " + at(125, ny) + "|move " + at(95, ny) + "|release " + at(95, ny));
    EXPECT_EQ(logOf(d.tree, "strip-narrow"), (Calls{"range 7.500 11.200", "end false"}));
    auto e = drawStrip("press " + at(127, ny) + "|move " + at(157, ny) + "|release " + at(157, ny));
    EXPECT_EQ(logOf(e.tree, "strip-narrow"), (Calls{"range 10.000 13.700", "end false"}));
  }
  // The strip without a stretch handler seeks at every change; hovering the
  // drawing strip shows the crosshair.
  {
    auto d = drawStrip("press " + at(X(5), 300, " shift") + "|move " + at(X(6), 300) + "|release " + at(X(6), 300) +
                       "|move " + at(400, 250));
    EXPECT_EQ(logOf(d.tree, "strip-seek"), (Calls{"seek 5.000", "seek 6.000"}));
    auto cursors = logOf(d.tree, "strip-draw", true);
    EXPECT_NE(std::find(cursors.begin(), cursors.end(), "cursor crosshair"), cursors.end());
  }
}

}  // namespace

}  // namespace korvessan::testing::scenestriptests
