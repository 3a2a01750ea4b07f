// The editor's playhead mark in a window of its own: its two-second showing
// time on the kit's clock, the held value of still pictures, and where it
// stands while motion is held. The copy mark of a command, per press.
#include "app/kit/GateTokens.hpp"
#include "app/kit/KitClock.hpp"
#include "app/kit/PrismFill.hpp"
#include "app/models/AppPreferences.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QJSValue>
#include <QQmlListReference>

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

const char* markView = R"(
import QtQuick
import Korvessan.Kit
Item {
    property bool hold: false
    property real pointsPerSecond: 10
    property var value: ({ "time": 10, "at": 0, "hold": false })
    Item {
        MotionHeld.held: parent.hold
        width: 400
        height: 60
        EditorPlayheadMark {
            objectName: "mark"
            value: parent.parent.value
            markHeight: 24
            xOf: t => t * parent.parent.pointsPerSecond
        }
    }
}
)";

// Seconds since 1970 of the kit's pinned clock.
constexpr double reference = 978307200;

// The mark stood at ten seconds, its glide there long over.
void standAtTen(KitView& view, SteppedAnimationTime& steps) {
  ASSERT_TRUE(view.root());
  view.set("value", QVariantMap{{"time", 10}, {"at", 0}, {"hold", true}});
  for (int i = 0; i < 30; ++i) steps.step(16), view.run();
  ASSERT_DOUBLE_EQ(view.get("mark", "x").toDouble(), 100 - 5.5);
}

}  // namespace

TEST(EditorPlayheadMark, ShowsForTwoSecondsAfterEachStepUnlessHeldShown) {
  const double clock = 800'000'000;
  KitClock::pin(clock);
  KitView view(markView, QSize(400, 60));
  ASSERT_TRUE(view.root());
  // A step from three seconds ago: laid out where it was, and not shown.
  view.set("value", QVariantMap{{"time", 10}, {"at", clock + reference - 3}, {"hold", false}});
  EXPECT_DOUBLE_EQ(view.get("mark", "opacity").toDouble(), 0);
  EXPECT_DOUBLE_EQ(view.get("mark", "x").toDouble(), 100 - 5.5);

  // A newer step at the same moment shows it again, and it fades once its
  // two seconds have run.
  view.set("value", QVariantMap{{"time", 10}, {"at", clock + reference}, {"hold", false}});
  EXPECT_DOUBLE_EQ(view.get("mark", "opacity").toDouble(), 1);
  EXPECT_TRUE(view.runUntil([&] { return view.get("mark", "opacity").toDouble() == 0; }));

  // A step stamped far ahead of this clock (its milliseconds past an int's)
  // shows for the two seconds all the same, then fades.
  view.set("value", QVariantMap{{"time", 10}, {"at", clock + reference + 1e7}, {"hold", false}});
  EXPECT_DOUBLE_EQ(view.get("mark", "opacity").toDouble(), 1);
  EXPECT_TRUE(view.runUntil([&] { return view.get("mark", "opacity").toDouble() == 0; }));

  // A held value stays shown whatever its age.
  view.set("value", QVariantMap{{"time", 10}, {"at", clock + reference - 60}, {"hold", true}});
  EXPECT_DOUBLE_EQ(view.get("mark", "opacity").toDouble(), 1);
  KitClock::pin(std::nullopt);
}

TEST(EditorPlayheadMark, TheDiamondIsThePrismGradientInsideAnEdgeOfItsOwnCorners) {
  KitView view(markView, QSize(400, 60));
  ASSERT_TRUE(view.root());
  auto* edge = view.object(QStringLiteral("editorPlayheadEdge"));
  auto* fill = view.object(QStringLiteral("editorPlayheadFill"));
  ASSERT_TRUE(edge && fill);
  // The 9-point square's corners, on the edge one point outside it too.
  EXPECT_DOUBLE_EQ(edge->property("radius").toDouble(), 1.5);
  EXPECT_DOUBLE_EQ(fill->property("radius").toDouble(), 1.5);
  // The kit's prism fill, which lays the token's stops along its slanted line.
  EXPECT_TRUE(fill->inherits("korvessan::PrismFill"));
}

// The line is the prism's four colours spread evenly from its top to its
// bottom (not the slanted token, which the diamond carries), and the dark
// edge lies over the diamond's fill.
TEST(EditorPlayheadMark, TheLineRunsThePrismColoursEvenlyDownAndTheEdgeLiesOverTheFill) {
  KitView view(markView, QSize(400, 60));
  ASSERT_TRUE(view.root());
  QObject* line = view.object(QStringLiteral("editorPlayheadLine"));
  ASSERT_TRUE(line);
  QObject* gradient = line->property("gradient").value<QJSValue>().toQObject();
  ASSERT_TRUE(gradient);
  EXPECT_EQ(gradient->property("orientation").toInt(), int(Qt::Vertical));
  QQmlListReference stops(gradient, "stops");
  const auto& colours = PrismFill::colours();
  ASSERT_EQ(colours.size(), 4u);
  ASSERT_EQ(stops.count(), 4);
  for (qsizetype i = 0; i < stops.count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(stops.at(i)->property("position").toDouble(), double(i) / 3, 1e-6);
    EXPECT_EQ(stops.at(i)->property("color").value<QColor>().rgba(), colours[size_t(i)].rgba());
  }
  auto* edge = qobject_cast<QQuickItem*>(view.object(QStringLiteral("editorPlayheadEdge")));
  auto* fill = qobject_cast<QQuickItem*>(view.object(QStringLiteral("editorPlayheadFill")));
  ASSERT_TRUE(edge && fill);
  ASSERT_EQ(edge->parentItem(), fill->parentItem());
  const auto order = edge->parentItem()->childItems();
  EXPECT_GT(order.indexOf(edge), order.indexOf(fill)) << "the edge is drawn under the fill";
}

TEST(EditorPlayheadMark, HeldMotionKeepsItWhereItStoodUntilReleased) {
  KitClock::pin(1000);
  SteppedAnimationTime steps;
  KitView view(markView, QSize(400, 60));
  standAtTen(view, steps);
  ASSERT_FALSE(HasFatalFailure());
  view.set("hold", true);
  view.set("value", QVariantMap{{"time", 30}, {"at", 0}, {"hold", true}});
  // Held, it stands where it stood at every frame.
  for (int i = 0; i < 20; ++i) {
    steps.step(16);
    view.run();
    ASSERT_DOUBLE_EQ(view.get("mark", "x").toDouble(), 100 - 5.5) << "moved while held";
  }
  view.set("hold", false);
  // Released, it glides to the current moment on the settle's curve.
  steps.step(0);
  for (int ms = 10; ms <= 220; ms += 10) {
    SCOPED_TRACE(std::to_string(ms) + " ms");
    steps.step(10);
    view.run();
    EXPECT_NEAR(view.get("mark", "x").toDouble(), 100 - 5.5 + 200 * settled(ms / 220.0), 0.6);
  }
  EXPECT_DOUBLE_EQ(view.get("mark", "x").toDouble(), 300 - 5.5);
  KitClock::pin(std::nullopt);
}

TEST(EditorPlayheadMark, AStripThatChangesWidthCarriesTheMarkAtOnceWhileANewMomentGlides) {
  KitClock::pin(1000);
  SteppedAnimationTime steps;
  KitView view(markView, QSize(400, 60));
  standAtTen(view, steps);
  ASSERT_FALSE(HasFatalFailure());
  // The strip's mapping changes: the mark stands at the new place in the same frame.
  view.set("pointsPerSecond", 20);
  EXPECT_DOUBLE_EQ(view.get("mark", "x").toDouble(), 200 - 5.5);
  // The editor moves on: frame by frame the mark glides there over the
  // settle's 0.22 s, never back, never in one jump, and stands there after.
  view.set("value", QVariantMap{{"time", 15}, {"at", 0}, {"hold", true}});
  EXPECT_DOUBLE_EQ(view.get("mark", "x").toDouble(), 200 - 5.5);
  steps.step(0);
  double last = 200 - 5.5;
  int moving = 0;
  for (int at = 16; at <= 220 + 32; at += 16) {
    SCOPED_TRACE(at);
    steps.step(16);
    view.run();
    const double x = view.get("mark", "x").toDouble();
    EXPECT_GE(x, last - 1e-9);
    EXPECT_LE(x, 300 - 5.5 + 1e-9);
    EXPECT_LT(x - last, 60) << "the mark jumped most of the way in one frame";
    EXPECT_NEAR(x, 200 - 5.5 + 100 * settled(std::min(at / 220.0, 1.0)), 0.3) << "off the settle's curve";
    if (x > last) ++moving;
    last = x;
  }
  EXPECT_GE(moving, 220 / 16 - 2) << "the mark waited and then jumped";
  EXPECT_DOUBLE_EQ(last, 300 - 5.5);
  KitClock::pin(std::nullopt);
}

// Every frame of a glide to a new moment: on the settle curve over 0.22 s,
// or with reduce motion on a straight line over the same time.
TEST(EditorPlayheadMark, EveryFrameOfAGlideFollowsItsCurve) {
  KitClock::pin(1000);
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduce motion" : "motion");
    AppPreferences::set("reduceMotion", std::string(reduced ? "on" : "off"));
    SteppedAnimationTime steps;
    KitView view(markView, QSize(400, 60));
    standAtTen(view, steps);
    ASSERT_FALSE(HasFatalFailure());
    view.set("value", QVariantMap{{"time", 20}, {"at", 0}, {"hold", true}});
    steps.step(0);
    for (int ms = 10; ms <= 220; ms += 10) {
      SCOPED_TRACE(std::to_string(ms) + " ms");
      steps.step(10);
      view.run();
      const double progress = ms / 220.0;
      EXPECT_NEAR(view.get("mark", "x").toDouble(), 100 - 5.5 + 100 * (reduced ? progress : settled(progress)), 0.3);
    }
  }
  AppPreferences::set("reduceMotion", std::string("off"));
  KitClock::pin(std::nullopt);
}

TEST(CopyableCommand, EachPressMarksItsOwnTimeAndCopiesTheText) {
  // The command's text is the kit's GateText, of the application's module.
  registerApplicationViews();
  KitView view(R"(
import QtQuick
Item {
    property var copied: []
    CopyableCommand {
        objectName: "command"
        width: 300
        text: "npm install -g @openai/codex"
        copier: t => { parent.copied = parent.copied.concat([t]) }
    }
}
)",
               QSize(320, 40), QStringLiteral("rooms/runs"));
  ASSERT_TRUE(view.root());
  auto* button = qobject_cast<QQuickItem*>(view.object("copyButton"));
  ASSERT_TRUE(button);
  EXPECT_EQ(view.get("copySymbol", "symbol").toString(), "doc.on.doc");
  view.click(view.centre("copyButton"));
  EXPECT_TRUE(view.get("command", "copied").toBool());
  EXPECT_EQ(view.get("copySymbol", "symbol").toString(), "checkmark");
  EXPECT_EQ(view.get("copied").toStringList(), QStringList{"npm install -g @openai/codex"});
  view.click(view.centre("copyButton"));
  EXPECT_EQ(view.get("copied").toStringList().size(), 2);
  // The mark goes when the first press's time is up, the second's notwithstanding.
  EXPECT_TRUE(view.runUntil([&] { return !view.get("command", "copied").toBool(); }));
  EXPECT_EQ(view.get("copySymbol", "symbol").toString(), "doc.on.doc");
}
