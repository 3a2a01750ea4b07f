// How the kit's controls and overlays answer the pointer, the keyboard and
// time: the stop slider, the attached sheet, held motion and the popover.
#include "app/kit/Gate.hpp"
#include "app/models/AppPreferences.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QColor>
#include <QFontMetricsF>

#include <tuple>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QStyleHints>

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

// A slider 232 wide at (20, 20): stops at 8, 80, 152 and 224 of its width.
const char* sliderView = R"(
import QtQuick
import Korvessan.Kit
Item {
    property var chosen: 2
    property int writes: 0
    property alias active: slider.enabled
    StopSlider {
        id: slider
        objectName: "slider"
        x: 20; y: 20; width: 232
        label: "Pace"
        stops: [{value: 1, name: "One"}, {value: 2, name: "Two"}, {value: 3, name: "Three"}, {value: 4, name: "Four"}]
        selection: parent.chosen
        onPicked: value => { parent.writes += 1; parent.chosen = value; }
    }
}
)";

// Text for a view that wraps between words: a word too long for its line
// ends in an ellipsis, every other word and space stays as it was.
TEST(KitWordsFitting, AWordTooLongForItsLineEndsInAnEllipsis) {
  const QFont font = Gate::uiFont(13, 400);
  const QFontMetricsF metrics(font);
  const QString name = "harbour_at_dawn_final_version_two.mov";
  const double width = metrics.horizontalAdvance(name) * 0.6;
  struct Case {
    const char* what;
    QString text;
    double width;
    QString expected;
  };
  const QString cut = metrics.elidedText(name, Qt::ElideRight, width);
  ASSERT_TRUE(cut.endsWith(QChar(0x2026)));
  for (const Case& c :
       {Case{"fits", "The ferry at dawn", width, "The ferry at dawn"}, Case{"a file name alone", name, width, cut},
        Case{"a file name among words", "From " + name + " at dusk", width, "From " + cut + " at dusk"},
        Case{"lines kept", "One\n" + name, width, "One\n" + cut}, Case{"no width yet", name, 0, name},
        Case{"nothing", "", width, ""}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Gate::wordsFitting(c.text, font, c.width).toStdString(), c.expected.toStdString());
  }
}

TEST(KitStopSlider, PressesAndDragsChooseTheNearestStop) {
  struct Case {
    double x;  // in the slider
    int chosen, writes;
  };
  const std::vector<Case> cases = {
      {80, 2, 0},   // the stop already chosen writes nothing
      {152, 3, 1},  // another stop
      {44, 2, 0},   // halfway between the first two: the later, already chosen
      {43, 1, 1},   // short of halfway
      {2, 1, 1},    // before the first stop, still on the track
      {230, 4, 1},  // past the last
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    KitView view(sliderView);
    view.press({20 + c.x, 29});
    view.release({20 + c.x, 29});
    EXPECT_EQ(view.get("chosen").toInt(), c.chosen);
    EXPECT_EQ(view.get("writes").toInt(), c.writes);
  }
  // A drag snaps from stop to stop as it goes, writing each change once.
  KitView view(sliderView);
  view.press({28, 29});
  EXPECT_EQ(view.get("chosen").toInt(), 1);
  view.move({60, 29});
  view.move({110, 29});
  view.move({118, 29});
  EXPECT_EQ(view.get("chosen").toInt(), 2);
  view.move({400, 29});
  EXPECT_EQ(view.get("chosen").toInt(), 4);
  view.release({400, 29});
  EXPECT_EQ(view.get("writes").toInt(), 3);
}

// The knob eases to a newly chosen stop; when the slider only changes width
// it stands on its stop at the next frame, moving with the track.
TEST(KitStopSlider, TheKnobEasesToANewStopAndFollowsAWidthChangeAtOnce) {
  SteppedAnimationTime steps;
  KitView view(sliderView);
  auto* slider = qobject_cast<QQuickItem*>(view.object("slider"));
  auto* knob = qobject_cast<QQuickItem*>(view.object("knob"));
  ASSERT_TRUE(slider && knob);
  const auto frame = [&] {
    steps.step(16);
    view.run();
  };
  const auto stopX = [&](int i) {
    QVariant x;
    QMetaObject::invokeMethod(slider, "stopX", Q_RETURN_ARG(QVariant, x), Q_ARG(QVariant, i));
    return x.toDouble();
  };
  for (int i = 0; i < 20; ++i) frame();
  ASSERT_NEAR(knob->x() + 8, stopX(1), 1e-9);
  slider->setWidth(400);
  frame();
  EXPECT_NEAR(knob->x() + 8, stopX(1), 1e-9) << "the knob slid after a change of width";
  view.set("chosen", 4);
  int between = 0;
  for (int i = 0; i < 20; ++i) {
    frame();
    between += knob->x() + 8 > stopX(1) + 1 && knob->x() + 8 < stopX(3) - 1;
  }
  EXPECT_NEAR(knob->x() + 8, stopX(3), 1e-9);
  EXPECT_GE(between, 3) << "the knob jumped to its new stop";
}

TEST(KitStopSlider, NamesKeysAndDisabling) {
  KitView view(sliderView);
  // A click on a name chooses its stop.
  view.click(view.centre("name-3"));
  EXPECT_EQ(view.get("chosen").toInt(), 4);
  // Arrows with focus, kept to the ends.
  qobject_cast<QQuickItem*>(view.object("slider"))->forceActiveFocus();
  view.key(Qt::Key_Right);
  EXPECT_EQ(view.get("chosen").toInt(), 4);
  view.key(Qt::Key_Left);
  view.key(Qt::Key_Left);
  EXPECT_EQ(view.get("chosen").toInt(), 2);
  view.key(Qt::Key_Up);
  view.key(Qt::Key_Down);
  EXPECT_EQ(view.get("chosen").toInt(), 2);
  view.key(Qt::Key_Left);
  view.key(Qt::Key_Left);
  EXPECT_EQ(view.get("chosen").toInt(), 1);
  EXPECT_EQ(view.get("writes").toInt(), 4);

  // Disabled: nothing changes it, and it is drawn at 40 %.
  view.set("active", false);
  EXPECT_DOUBLE_EQ(view.get("slider", "opacity").toDouble(), 0.4);
  view.click({20 + 224, 29});
  view.click(view.centre("name-2"));
  view.key(Qt::Key_Right);
  EXPECT_EQ(view.get("chosen").toInt(), 1);
  EXPECT_EQ(view.get("writes").toInt(), 4);
  EXPECT_FALSE(qobject_cast<QQuickItem*>(view.object("slider"))->hasActiveFocus());

  // A change from outside moves the knob rather than jumping it there.
  view.set("active", true);
  auto* knob = qobject_cast<QQuickItem*>(view.object("knob"));
  ASSERT_TRUE(view.runUntil([&] { return knob->x() == 0; }));
  view.set("chosen", 4);
  EXPECT_LT(knob->x(), 216);
  double seen = knob->x();
  bool between = false;
  EXPECT_TRUE(view.runUntil([&] { return knob->x() == 216; },
                            [&] { between = between || (knob->x() > seen && knob->x() < 216); }));
  EXPECT_TRUE(between);
}

const char* sheetView = R"(
import QtQuick
import Korvessan.Kit
Item {
    property int dismissals: 0
    property bool centred: false
    AttachedSheet {
        objectName: "sheet"
        sheetWidth: 300
        center: parent.centred
        onDismiss: parent.dismissals += 1
        Rectangle {
            objectName: "field"
            width: 300; height: 120
            color: "transparent"
            activeFocusOnTab: true
        }
    }
}
)";

// A pane with a field, the kit's button and switch and another field, in a
// room that keeps single-letter keys of its own.
const char* tabStopsView = R"(
import QtQuick
import Korvessan.Kit
Item {
    id: room
    property int presses: 0
    property bool on: false
    property string heard: ""
    Keys.onPressed: (event) => { if (event.text === "n") { room.heard += "n"; event.accepted = true; } }
    Column {
        TextInput { objectName: "first"; width: 200; height: 20; text: "Night" }
        GateButton { objectName: "button"; text: "Keep"; onClicked: room.presses += 1 }
        GateSwitch { objectName: "switch"; text: "Loop"; on: room.on; onToggled: (value) => room.on = value }
        GateButton { objectName: "off"; text: "Never"; enabled: false }
        TextInput { objectName: "last"; width: 200; height: 20; text: "Ferry" }
    }
}
)";

TEST(KitTabStops, TabReachesTheKitsButtonsAndSwitchesWhichSpaceAndReturnPress) {
  KitView view(tabStopsView);
  const auto focused = [&](const char* name) { return qobject_cast<QQuickItem*>(view.object(name))->hasActiveFocus(); };
  const auto ringShows = [&](const char* name) {
    for (QQuickItem* child : qobject_cast<QQuickItem*>(view.object(name))->findChildren<QQuickItem*>())
      if (child->objectName() == "focusRing") return child->isVisible();
    return false;
  };
  view.window().requestActivate();
  qobject_cast<QQuickItem*>(view.object("first"))->forceActiveFocus();
  EXPECT_FALSE(ringShows("button"));
  view.key(Qt::Key_Tab);
  ASSERT_TRUE(focused("button")) << "Tab from the field passed the button by";
  EXPECT_TRUE(ringShows("button"));
  view.key(Qt::Key_Space);
  view.key(Qt::Key_Return);
  EXPECT_EQ(view.get("presses").toInt(), 2);
  // A letter the button has no use for is still the room's.
  view.key(Qt::Key_N);
  EXPECT_EQ(view.get("heard").toString().toStdString(), "n");
  view.key(Qt::Key_Tab);
  ASSERT_TRUE(focused("switch"));
  EXPECT_FALSE(ringShows("button"));
  EXPECT_TRUE(ringShows("switch"));
  view.key(Qt::Key_Space);
  EXPECT_TRUE(view.get("on").toBool());
  view.key(Qt::Key_Space);
  EXPECT_FALSE(view.get("on").toBool());
  // A button that can't be pressed is passed by; Shift+Tab goes back.
  view.key(Qt::Key_Tab);
  EXPECT_TRUE(focused("last"));
  view.key(Qt::Key_Backtab);
  EXPECT_TRUE(focused("switch"));
  view.key(Qt::Key_Backtab);
  EXPECT_TRUE(focused("button"));

  // The room itself holding the keyboard (no field focused): Tab leaves it
  // there, so its single-letter keys stay its own.
  view.root()->forceActiveFocus();
  view.key(Qt::Key_Tab);
  EXPECT_FALSE(focused("button"));
  EXPECT_FALSE(focused("switch"));
  view.key(Qt::Key_N);
  EXPECT_EQ(view.get("heard").toString().toStdString(), "nn");
  EXPECT_EQ(view.get("presses").toInt(), 2);
}

// A tap on the switch slides its knob and turns the track's and the knob's
// colours within the one motion: half way through, all three stand between
// their ends.
TEST(KitSwitch, ATapTurnsTheKnobsAndTracksColoursWithItsSlide) {
  AppPreferences::set("reduceMotion", std::string("off"));
  SteppedAnimationTime time;
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Item {
    property bool on: false
    GateSwitch { objectName: "toggle"; x: 20; y: 20; on: parent.on; onToggled: value => parent.on = value }
}
)");
  ASSERT_TRUE(view.root());
  QQuickItem* knob = nullptr;
  QQuickItem* track = nullptr;
  QQuickItem* outline = nullptr;
  for (auto* item : qobject_cast<QQuickItem*>(view.object("toggle"))->findChildren<QQuickItem*>()) {
    if (item->objectName() == "knob") knob = item;
    if (item->objectName() == "switch") track = item->childItems().value(1);
    if (item->objectName() == "trackOutline") outline = item;
  }
  ASSERT_TRUE(knob && track);
  // The off track's outline lies over its fill and goes with the slide.
  ASSERT_TRUE(outline);
  EXPECT_DOUBLE_EQ(outline->opacity(), 1);
  const auto colour = [](QQuickItem* item) { return item->property("color").value<QColor>(); };
  const QColor knobOff = colour(knob), trackOff = colour(track);
  view.click({20 + 16, 20 + 9});
  ASSERT_TRUE(view.get("on").toBool());
  time.step(0);
  time.step(60);
  const double x = knob->x();
  EXPECT_GT(x, 2);
  EXPECT_LT(x, 16);
  const QColor knobHalf = colour(knob), trackHalf = colour(track);
  EXPECT_GT(outline->opacity(), 0);
  EXPECT_LT(outline->opacity(), 1) << "the outline waits for the slide's end";
  time.step(200);
  EXPECT_EQ(knob->x(), 16);
  EXPECT_DOUBLE_EQ(outline->opacity(), 0);
  const QColor knobOn = colour(knob), trackOn = colour(track);
  for (const auto& [name, off, half, on] :
       {std::tuple{"knob", knobOff, knobHalf, knobOn}, std::tuple{"track", trackOff, trackHalf, trackOn}}) {
    SCOPED_TRACE(name);
    ASSERT_NE(off, on);
    EXPECT_NE(half, off) << "the colour waits for the slide's end";
    EXPECT_NE(half, on) << "the colour turns at once while the knob slides";
  }
  AppPreferences::remove("reduceMotion");
}

TEST(KitAttachedSheet, TheScrimAndEscapeAskToCloseTheCanvasDoesNot) {
  KitView view(sheetView, QSize(600, 400));
  auto* panel = qobject_cast<QQuickItem*>(view.object("panel"));
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->y(), 52);
  EXPECT_EQ(panel->x(), 150);
  // A click in the panel is its own.
  view.click(view.centre("field"));
  EXPECT_EQ(view.get("dismissals").toInt(), 0);
  // A click on the scrim asks once.
  view.click({20, 380});
  EXPECT_EQ(view.get("dismissals").toInt(), 1);
  // Escape with focus on a control inside asks too; Return does not.
  qobject_cast<QQuickItem*>(view.object("field"))->forceActiveFocus();
  view.key(Qt::Key_Return);
  EXPECT_EQ(view.get("dismissals").toInt(), 1);
  view.key(Qt::Key_Escape);
  EXPECT_EQ(view.get("dismissals").toInt(), 2);
  // Centred: no top padding.
  view.set("centred", true);
  EXPECT_EQ(panel->y(), (400 - 120) / 2);
}

TEST(KitMotionHeld, ReadsTheNearestItemThatSetsIt) {
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Item {
    property bool hold: true
    Item {
        id: outer
        objectName: "outer"
        MotionHeld.held: parent.hold
        Item {
            objectName: "inner"
            readonly property bool held: MotionHeld.value
            ShimmerBorder { objectName: "border"; width: 80; height: 28 }
            Item {
                objectName: "released"
                MotionHeld.held: false
                readonly property bool held: MotionHeld.value
            }
        }
    }
    Item {
        id: elsewhere
        objectName: "elsewhere"
        readonly property bool held: MotionHeld.value
    }
    function move() { outer.children[0].parent = elsewhere; return 0; }
}
)");
  EXPECT_TRUE(view.get("inner", "held").toBool());
  EXPECT_TRUE(view.get("border", "still").toBool());
  EXPECT_FALSE(view.get("released", "held").toBool());
  EXPECT_FALSE(view.get("elsewhere", "held").toBool());  // the default
  view.set("hold", false);
  EXPECT_FALSE(view.get("inner", "held").toBool());
  EXPECT_FALSE(view.get("border", "still").toBool());
  view.set("hold", true);
  EXPECT_TRUE(view.get("border", "still").toBool());
  // Moved out from under the holder, it reads the default again.
  view.call("move");
  EXPECT_FALSE(view.get("inner", "held").toBool());
  EXPECT_FALSE(view.get("border", "still").toBool());
}

const char* popoverView = R"(
import QtQuick
import Korvessan.Kit
Item {
    id: root
    property bool want: false
    property int closings: 0
    // Asks for the card again in the same turn its close ends.
    property bool askAgainOnClose: false
    property alias hasAnchor: holder.active
    readonly property QtObject popover: holder.item ? holder.item.popover : null
    Loader {
        id: holder
        x: 250; y: 100
        active: true
        sourceComponent: Rectangle {
            objectName: "anchor"
            property alias popover: pop
            width: 100; height: 30
            color: "grey"
            // A row or button that opens its card and shuts it again.
            MouseArea { anchors.fill: parent; onClicked: root.want = !root.want }
            KitPopover {
                id: pop
                edge: "bottom"
                anchorToggles: true
                presented: root.want
                onDismissed: root.want = false
                onClosed: {
                    root.closings += 1;
                    if (root.askAgainOnClose) {
                        root.askAgainOnClose = false;
                        root.want = true;
                    }
                }
                Rectangle { width: 160; height: 90; color: "white" }
            }
        }
    }
}
)";

QObject* popoverOf(KitView& view) {
  return view.get("popover").value<QObject*>();
}

TEST(KitPopover, OpensBesideItsAnchorSizedToItsContent) {
  KitView view(popoverView);
  auto* pop = popoverOf(view);
  ASSERT_TRUE(pop);
  EXPECT_FALSE(pop->property("visible").toBool());
  view.set("want", true);
  // It comes in clear and at 98 %, and grows to full.
  EXPECT_TRUE(pop->property("visible").toBool());
  EXPECT_LT(pop->property("opacity").toDouble(), 0.2);
  EXPECT_LT(pop->property("zoom").toDouble(), 0.99);
  ASSERT_TRUE(
      view.runUntil([&] { return pop->property("opacity").toDouble() == 1 && pop->property("zoom").toDouble() == 1; }));
  EXPECT_EQ(pop->property("width").toDouble(), 160);
  EXPECT_EQ(pop->property("height").toDouble(), 90);
  // Below the anchor, centred on it.
  EXPECT_EQ(pop->property("x").toDouble(), -30);
  EXPECT_EQ(pop->property("y").toDouble(), 36);
  // It scales about its point nearest the anchor's centre: the middle of
  // its top edge.
  EXPECT_EQ(pop->property("originX").toDouble(), 80);
  EXPECT_EQ(pop->property("originY").toDouble(), 0);
  EXPECT_EQ(pop->property("objectName").toString(), "Popover");
  EXPECT_TRUE(view.get("want").toBool());
}

TEST(KitPopover, EscapeAndAClickOutsideClearTheWishAtOnceThenFade) {
  for (const char* how : {"escape", "outside"}) {
    SCOPED_TRACE(how);
    KitView view(popoverView);
    auto* pop = popoverOf(view);
    view.set("want", true);
    ASSERT_TRUE(view.runUntil([&] { return pop->property("opacity").toDouble() == 1; }));
    if (std::string(how) == "escape")
      view.key(Qt::Key_Escape);
    else
      view.click({40, 360});
    // The wish is false at once, while the popover stays for its fade.
    EXPECT_FALSE(view.get("want").toBool());
    EXPECT_TRUE(pop->property("visible").toBool());
    EXPECT_TRUE(pop->property("closing").toBool());
    ASSERT_TRUE(view.runUntil([&] { return !pop->property("visible").toBool(); }));
    EXPECT_EQ(view.get("closings").toInt(), 1);
    EXPECT_FALSE(view.get("want").toBool());
  }
}

TEST(KitPopover, AClickOnItsAnchorThatTogglesItShutsItForGood) {
  KitView view(popoverView);
  auto* pop = popoverOf(view);
  view.click({300, 115});
  ASSERT_TRUE(view.get("want").toBool());
  ASSERT_TRUE(view.runUntil([&] { return pop->property("opacity").toDouble() == 1; }));
  // A hand's click, well after the first so it is no double click: the
  // press, a moment, the release.
  const QDeadlineTimer apart(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
  view.runUntil([&] { return apart.hasExpired(); });
  view.press({300, 115});
  const QDeadlineTimer moment(80);
  view.runUntil([&] { return moment.hasExpired(); });
  view.release({300, 115});
  view.run();
  EXPECT_FALSE(view.get("want").toBool()) << "the anchor's click opened it again";
  ASSERT_TRUE(view.runUntil([&] { return !pop->property("visible").toBool(); }));
  EXPECT_FALSE(view.get("want").toBool());
  // A click inside the card leaves it open (asked for anew, not by a click
  // that could count as the last one's double).
  view.set("want", true);
  ASSERT_TRUE(view.runUntil([&] { return pop->property("opacity").toDouble() == 1; }));
  view.click({300, 180});
  view.run();
  EXPECT_TRUE(view.get("want").toBool());
  EXPECT_TRUE(pop->property("visible").toBool());
}

// Asked for again in the same turn its close ends, it opens and stays: the
// word of its going, sent on a later turn, is not a dismissal of the showing
// asked for after it.
TEST(KitPopover, AskedForAgainAsItsCloseEndsItOpensAndStays) {
  KitView view(popoverView);
  auto* pop = popoverOf(view);
  view.set("want", true);
  ASSERT_TRUE(view.runUntil([&] { return pop->property("opacity").toDouble() == 1; }));
  view.set("askAgainOnClose", true);
  view.set("want", false);
  ASSERT_TRUE(view.runUntil([&] { return view.get("closings").toInt() == 1; }));
  ASSERT_TRUE(view.runUntil([&] { return pop->property("opacity").toDouble() == 1; }))
      << "the card asked for again never stood";
  view.run();
  EXPECT_TRUE(view.get("want").toBool()) << "the showing asked for again was dismissed";
  EXPECT_TRUE(pop->property("visible").toBool());
}

TEST(KitPopover, AskingAgainDuringTheFadeTurnsItBack) {
  KitView view(popoverView);
  auto* pop = popoverOf(view);
  view.set("want", true);
  ASSERT_TRUE(view.runUntil([&] { return pop->property("opacity").toDouble() == 1; }));
  // Off, and on again before the fade can end.
  view.root()->setProperty("want", false);
  EXPECT_TRUE(pop->property("closing").toBool());
  view.root()->setProperty("want", true);
  EXPECT_FALSE(pop->property("closing").toBool());
  ASSERT_TRUE(view.runUntil([&] { return pop->property("opacity").toDouble() == 1; }));
  // The fade out, started first and shorter, would have closed it by now.
  EXPECT_TRUE(pop->property("visible").toBool());
  EXPECT_EQ(pop->property("opacity").toDouble(), 1);
  EXPECT_EQ(pop->property("zoom").toDouble(), 1);
  EXPECT_EQ(view.get("closings").toInt(), 0);
  EXPECT_TRUE(view.get("want").toBool());
}

TEST(KitPopover, AnAnchorThatGoesAwayClosesItAtOnce) {
  KitView view(popoverView);
  view.set("want", true);
  ASSERT_TRUE(view.runUntil([&] { return popoverOf(view)->property("opacity").toDouble() == 1; }));
  std::function<int(QQuickItem*)> count = [&](QQuickItem* item) {
    int n = QString(item->metaObject()->className()).contains("PopupItem") && item->isVisible() ? 1 : 0;
    for (auto* child : item->childItems()) n += count(child);
    return n;
  };
  auto visiblePopups = [&] { return count(view.window().contentItem()); };
  EXPECT_EQ(visiblePopups(), 1);
  view.set("hasAnchor", false);
  EXPECT_EQ(visiblePopups(), 0);
  EXPECT_FALSE(view.get("want").toBool());
  view.run();
  EXPECT_EQ(visiblePopups(), 0);
}

TEST(KitPopover, WithReducedMotionItOnlyFades) {
  AppPreferences::set("reduceMotion", std::string("on"));
  KitView view(popoverView);
  auto* pop = popoverOf(view);
  bool scaled = false, faded = false;
  auto watch = [&] {
    scaled = scaled || pop->property("zoom").toDouble() != 1;
    double o = pop->property("opacity").toDouble();
    faded = faded || (o > 0 && o < 1);
  };
  view.set("want", true);
  watch();
  ASSERT_TRUE(view.runUntil([&] { return pop->property("opacity").toDouble() == 1; }, watch));
  view.set("want", false);
  watch();
  ASSERT_TRUE(view.runUntil([&] { return !pop->property("visible").toBool(); }, watch));
  EXPECT_FALSE(scaled);
  EXPECT_TRUE(faded);
  AppPreferences::set("reduceMotion", std::string("off"));
}

// Every frame of the fade in (0.22 s) and out (0.12 s): on the settle curve,
// growing from 98 %, or with reduce motion in a straight line at full size.
TEST(KitPopover, EveryFrameOfItsFadesFollowsItsCurve) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduce motion" : "motion");
    AppPreferences::set("reduceMotion", std::string(reduced ? "on" : "off"));
    SteppedAnimationTime time;
    KitView view(popoverView);
    auto* pop = popoverOf(view);
    const auto frames = [&](const char* fade, int length, auto opacityAt, auto zoomAt) {
      for (int ms = 0; ms <= length; ms += 10) {
        SCOPED_TRACE(std::string(fade) + " at " + std::to_string(ms) + " ms");
        view.run();
        const double progress = double(ms) / length;
        EXPECT_NEAR(pop->property("opacity").toDouble(), opacityAt(progress), 0.002);
        EXPECT_NEAR(pop->property("zoom").toDouble(), zoomAt(progress), 0.0002);
        time.step(10);
      }
    };
    view.root()->setProperty("want", true);
    frames(
        "in", 220, [&](double p) { return reduced ? p : settled(p); },
        [&](double p) { return reduced ? 1 : 0.98 + 0.02 * settled(p); });
    view.run();
    EXPECT_EQ(pop->property("opacity").toDouble(), 1);
    view.root()->setProperty("want", false);
    frames(
        "out", 110, [&](double p) { return reduced ? 1 - p * 110 / 120 : 1 - settled(p * 110 / 120); },
        [&](double p) { return reduced ? 1 : 1 - 0.02 * settled(p * 110 / 120); });
    view.run();
    EXPECT_FALSE(pop->property("visible").toBool());
  }
  AppPreferences::set("reduceMotion", std::string("off"));
}

// A popover with state of its own: a field and a chosen row.
const char* statefulPopoverView = R"(
import QtQuick
import Korvessan.Kit
Item {
    id: root
    property bool want: false
    property alias popover: pop
    Rectangle {
        x: 250; y: 100; width: 100; height: 30
        KitPopover {
            id: pop
            edge: "bottom"
            presented: root.want
            onDismissed: root.want = false
            Column {
                objectName: "picker"
                property int chosen: -1
                width: 200
                TextInput { objectName: "field"; width: 200; height: 30; focus: true }
                Repeater {
                    model: 3
                    Rectangle {
                        required property int index
                        objectName: "row" + index
                        width: 200; height: 24
                        MouseArea { anchors.fill: parent; onClicked: parent.parent.chosen = parent.index }
                    }
                }
            }
        }
    }
}
)";

// What the popover's card now shows, by name; null once it has none.
QQuickItem* inPopover(QObject* pop, const QString& name) {
  std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* item) -> QQuickItem* {
    if (item->objectName() == name) return item;
    for (auto* child : item->childItems())
      if (auto* found = search(child)) return found;
    return nullptr;
  };
  auto* content = pop->property("contentItem").value<QQuickItem*>();
  return content ? search(content) : nullptr;
}

// Each showing starts from the content's own first state: what was typed
// and chosen in one is gone in the next, while the closing fade draws, at
// every frame, the content that was shown.
TEST(KitPopover, EachOpeningStartsFromItsContentsOwnFirstState) {
  SteppedAnimationTime steps;
  KitView view(statefulPopoverView);
  auto* pop = view.get("popover").value<QObject*>();
  ASSERT_TRUE(pop);
  auto openFully = [&] {
    view.set("want", true);
    for (int i = 0; i < 40 && pop->property("opacity").toDouble() < 1; ++i) steps.step(16), view.run();
    ASSERT_EQ(pop->property("opacity").toDouble(), 1);
  };
  openFully();
  QPointer<QQuickItem> field = inPopover(pop, "field");
  ASSERT_TRUE(field);
  ASSERT_TRUE(view.runUntil([&] { return field->hasActiveFocus(); })) << "the field has no keyboard";
  for (char letter : std::string("cut")) QTest::keyClick(&view.window(), letter);
  view.run();
  ASSERT_EQ(field->property("text").toString(), "cut");
  auto* row = inPopover(pop, "row2");
  ASSERT_TRUE(row);
  view.click(row->mapToScene(QPointF(row->width() / 2, row->height() / 2)));
  ASSERT_EQ(inPopover(pop, "picker")->property("chosen").toInt(), 2);

  view.set("want", false);
  double last = 1;
  int frames = 0;
  for (; frames < 40 && pop->property("visible").toBool(); ++frames) {
    SCOPED_TRACE(frames);
    auto* shown = inPopover(pop, "field");
    ASSERT_TRUE(shown) << "the fade draws an empty card";
    EXPECT_EQ(shown->property("text").toString(), "cut");
    EXPECT_EQ(inPopover(pop, "picker")->property("chosen").toInt(), 2);
    const double opacity = pop->property("opacity").toDouble();
    EXPECT_LE(opacity, last);
    last = opacity;
    steps.step(16);
    view.run();
  }
  ASSERT_FALSE(pop->property("visible").toBool());
  EXPECT_GT(frames, 3) << "the fade took no frames";
  view.run();
  EXPECT_FALSE(field) << "the closed popover keeps its content";

  openFully();
  auto* again = inPopover(pop, "field");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->property("text").toString(), "");
  EXPECT_EQ(inPopover(pop, "picker")->property("chosen").toInt(), -1);
  EXPECT_TRUE(view.runUntil([&] { return again->hasActiveFocus(); })) << "the new field has no keyboard";
}

}  // namespace

namespace {

// Lit pixels of the window: the hatching is the only thing drawn on black.
int litPixels(QQuickWindow& window) {
  QImage image = window.grabWindow();
  int lit = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) > 40) ++lit;
  return lit;
}

}  // namespace

// The hatching narrowed then widened again: the lines it dropped were once left
// in its shape after they were deleted.
TEST(KitHatching, NarrowingAndWideningRedrawsItsLines) {
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: "black"
    property alias tile: hatch.width
    Hatching { id: hatch; objectName: "hatch"; height: 60; width: 300; strength: 1 }
}
)",
               QSize(400, 100));
  const int wide = litPixels(view.window());
  EXPECT_GT(wide, 300);
  view.set("tile", 30);
  const int narrow = litPixels(view.window());
  EXPECT_GT(narrow, 0);
  EXPECT_LT(narrow, wide / 4);
  view.set("tile", 300);
  EXPECT_EQ(litPixels(view.window()), wide);
  EXPECT_EQ(view.get("hatch", "lines").toInt(), 60);
}

namespace {

const char* ghostView = R"(
import QtQuick
import Korvessan.Kit
Item {
    id: room
    property int presses: 0
    property int behind: 0
    property color resting: Gate.text.secondary
    property color hovered: Gate.text.primary
    MouseArea { anchors.fill: parent; onClicked: room.behind += 1 }
    GateButton {
        objectName: "ghost"
        x: 40; y: 40; width: 120
        kind: "ghost"
        text: "Keep"
        onClicked: room.presses += 1
    }
}
)";

// The ink of a ghost button, as a share of the way from its resting colour
// to its hovered one.
double inkShare(QQuickItem* root, QQuickItem* button) {
  QQuickItem* label = nullptr;
  std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
    if (item->inherits("QQuickText") && item->property("text").toString() == "Keep") label = item;
    for (auto* child : item->childItems()) find(child);
  };
  find(button);
  if (!label) return -1;
  const QColor from = root->property("resting").value<QColor>();
  const QColor to = root->property("hovered").value<QColor>();
  const QColor now = label->property("color").value<QColor>();
  return (now.redF() - from.redF()) / (to.redF() - from.redF());
}

}  // namespace

TEST(KitButton, TheGhostsInkFadesOnTheSnapAndItsRoundCornersLetClicksThrough) {
  AppPreferences::set("reduceMotion", std::string("off"));
  {
    SteppedAnimationTime time;
    KitView view(ghostView, QSize(240, 120));
    ASSERT_TRUE(view.root());
    auto* button = qobject_cast<QQuickItem*>(view.object("ghost"));
    ASSERT_TRUE(button);
    ASSERT_NEAR(inkShare(view.root(), button), 0, 0.01);
    view.move(view.centre("ghost"));
    time.step(0);
    time.step(30);
    // A quarter of the snap's 120 ms: its curve is well past a quarter of the way.
    const double share = inkShare(view.root(), button);
    EXPECT_GT(share, 0.45) << "the ink fades linearly";
    EXPECT_LT(share, 1);
    time.step(200);
    EXPECT_NEAR(inkShare(view.root(), button), 1, 0.01);

    // The corner's clear point goes to what lies behind; the middle is the button's.
    const QPointF corner = button->mapToScene(QPointF(1, 1));
    view.click(corner);
    EXPECT_EQ(view.root()->property("presses").toInt(), 0);
    EXPECT_EQ(view.root()->property("behind").toInt(), 1);
    view.click(view.centre("ghost"));
    EXPECT_EQ(view.root()->property("presses").toInt(), 1);
  }
  AppPreferences::remove("reduceMotion");
}

// A plain button is its symbol alone: under the pointer and pressed it
// shows no fill, its symbol stays in the secondary ink, and it stays put.
TEST(KitButton, APlainButtonIsItsSymbolAloneUnderThePointerToo) {
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Item {
    property color resting: Gate.text.secondary
    GateButton { objectName: "plain"; x: 40; y: 40; icon: "ellipsis"; iconWeight: Font.DemiBold; iconOnly: true; kind: "plain"; size: "small" }
}
)",
               QSize(240, 120));
  ASSERT_TRUE(view.root());
  auto* button = qobject_cast<QQuickItem*>(view.object("plain"));
  ASSERT_TRUE(button);
  EXPECT_EQ(button->width(), 22);
  EXPECT_EQ(button->height(), 22);
  const QColor secondary = view.get("resting").value<QColor>();
  // Every fill the button may show, and its symbol.
  auto fills = [&] {
    int shown = 0;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (item->inherits("QQuickRectangle") && item->isVisible() && item->opacity() > 0 &&
          item->property("color").value<QColor>().alpha() > 0)
        ++shown;
      for (auto* child : item->childItems()) walk(child);
    };
    walk(button);
    return shown;
  };
  QQuickItem* symbol = nullptr;
  std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
    if (item->inherits("QQuickText") && item->isVisible() && !item->property("text").toString().isEmpty())
      symbol = item;
    for (auto* child : item->childItems()) find(child);
  };
  find(button);
  ASSERT_TRUE(symbol);
  EXPECT_EQ(fills(), 0);
  EXPECT_EQ(button->property("ink").value<QColor>(), secondary);
  const QColor resting = symbol->property("color").value<QColor>();
  view.move(view.centre("plain"));
  view.runUntil([&] { return button->property("hovered").toBool(); });
  ASSERT_TRUE(button->property("hovered").toBool());
  view.run();
  EXPECT_EQ(fills(), 0) << "a fill shows under the pointer";
  EXPECT_EQ(button->property("ink").value<QColor>(), secondary) << "the ink turns under the pointer";
  EXPECT_EQ(symbol->property("color").value<QColor>(), resting) << "the symbol turns under the pointer";
  EXPECT_EQ(symbol->property("font").value<QFont>().weight(), QFont::DemiBold);
}

// The film grain follows the "filmGrain" preference as it is written, in a
// window already showing: Settings' switch takes it off every window at once.
TEST(KitGrain, TurningTheFilmGrainOffAndOnShowsInAWindowAlreadyOpen) {
  AppPreferences::remove("filmGrain");
  {
    KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan.Kit
Item {
    GrainLayer { objectName: "grain" }
}
)"),
                 QSize(200, 120));
    ASSERT_TRUE(view.root());
    EXPECT_TRUE(view.get("grain", "visible").toBool());
    AppPreferences::set("filmGrain", false);
    view.run();
    EXPECT_FALSE(view.get("grain", "visible").toBool());
    AppPreferences::set("filmGrain", true);
    view.run();
    EXPECT_TRUE(view.get("grain", "visible").toBool());
    // Taken back to the factory value: the grain shows.
    AppPreferences::set("filmGrain", false);
    view.run();
    AppPreferences::remove("filmGrain");
    view.run();
    EXPECT_TRUE(view.get("grain", "visible").toBool());
  }
  AppPreferences::remove("filmGrain");
}

namespace {

const char* inkPartsView = R"(
import QtQuick
import Korvessan.Kit
Item {
    property color resting: Gate.text.secondary
    property color hovered: Gate.text.primary
    property color hoverFill: Gate.surface.hover
    GateButton {
        objectName: "ghost"
        x: 20; y: 20
        kind: "ghost"
        icon: "play.fill"
        text: "Keep"
        count: "3"
        keyHint: "Ctrl+K"
        trailingIcon: "chevron.down"
    }
    GateButton {
        objectName: "normal"
        x: 20; y: 70
        text: "Press"
    }
    GateButton {
        objectName: "steel"
        x: 20; y: 120
        kind: "steel"
        text: "Go"
    }
}
)";

// Every text a button draws (its label, icons, count and key hint).
std::vector<QQuickItem*> buttonTexts(QQuickItem* button) {
  std::vector<QQuickItem*> out;
  std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
    if (item->inherits("QQuickText") && item->isVisible()) out.push_back(item);
    for (auto* child : item->childItems()) find(child);
  };
  find(button);
  return out;
}

double share(const QColor& from, const QColor& to, const QColor& now) {
  return (now.redF() - from.redF()) / (to.redF() - from.redF());
}

// The hover fill of a normal button: the rounded fill in the hover colour.
QQuickItem* hoverFillOf(QQuickItem* button, const QColor& fill) {
  QQuickItem* found = nullptr;
  std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
    if (item->inherits("QQuickRectangle") && item->property("color").value<QColor>() == fill && item->parentItem() &&
        item->parentItem()->isVisible())
      found = item;
    for (auto* child : item->childItems()) find(child);
  };
  find(button);
  return found;
}

}  // namespace

// A ghost button's whole label takes its ink on the snap: the icons, the
// count and the key hint fade with the title. A press and its release show
// at once, with no fade: released under the pointer, the hover fill is back
// in the same frame. The steel button's edge light and shade are strokes
// centred on its outline: half a point of each falls inside the button.
TEST(KitButton, TheWholeLabelFadesOnHoverPressesShowAtOnceAndTheSteelEdgesAreHalfAPoint) {
  AppPreferences::set("reduceMotion", std::string("off"));
  {
    SteppedAnimationTime steps;
    KitView view(QString::fromUtf8(inkPartsView), QSize(300, 180));
    ASSERT_TRUE(view.root());
    const QColor from = view.get("resting").value<QColor>(), to = view.get("hovered").value<QColor>();
    auto* ghost = qobject_cast<QQuickItem*>(view.object("ghost"));
    ASSERT_TRUE(ghost);
    const auto texts = buttonTexts(ghost);
    ASSERT_EQ(texts.size(), 5u);
    view.move(view.centre("ghost"));
    steps.step(0);
    steps.step(30);
    for (auto* text : texts) {
      SCOPED_TRACE(text->property("text").toString().toStdString());
      const double s = share(from, to, text->property("color").value<QColor>());
      EXPECT_GT(s, 0.45);
      EXPECT_LT(s, 0.99) << "the part's ink jumped";
    }
    steps.step(200);
    for (auto* text : texts) EXPECT_NEAR(share(from, to, text->property("color").value<QColor>()), 1, 0.01);

    auto* normal = qobject_cast<QQuickItem*>(view.object("normal"));
    QQuickItem* fill = hoverFillOf(normal, view.get("hoverFill").value<QColor>());
    ASSERT_TRUE(fill);
    view.move(view.centre("normal"));
    steps.step(0);
    steps.step(200);
    ASSERT_DOUBLE_EQ(fill->property("opacity").toDouble(), 1);
    view.press(view.centre("normal"));
    steps.step(0);
    EXPECT_FALSE(fill->isVisible() && fill->property("opacity").toDouble() > 0) << "pressed shows the panel fill";
    view.release(view.centre("normal"));
    steps.step(0);
    steps.step(16);
    EXPECT_TRUE(fill->isVisible());
    EXPECT_DOUBLE_EQ(fill->property("opacity").toDouble(), 1) << "released, the hover fill is back at once";

    // The steel button's last row against the one above it: its half-point
    // shade darkens it by 11 %, and the half-point border by a quarter.
    auto* steel = qobject_cast<QQuickItem*>(view.object("steel"));
    const QImage picture = view.window().grabWindow();
    const QPointF corner = steel->mapToScene(QPointF(0, 0));
    const QPoint bottom(int(corner.x() + steel->width() / 2), int(corner.y() + steel->height()) - 1);
    const QColor last = picture.pixelColor(bottom);
    const QColor above = picture.pixelColor(bottom - QPoint(0, 1));
    const double ratio = last.valueF() / above.valueF();
    EXPECT_NEAR(ratio, 0.89 * 0.75, 0.03) << last.name().toStdString() << " under " << above.name().toStdString();
  }
  AppPreferences::remove("reduceMotion");
}

namespace {

// Colour `top` laid over `bottom` (source over).
QColor over(const QColor& top, const QColor& bottom) {
  const double a = top.alphaF() + bottom.alphaF() * (1 - top.alphaF());
  if (a <= 0) return QColor(0, 0, 0, 0);
  auto mix = [&](double t, double b) { return (t * top.alphaF() + b * bottom.alphaF() * (1 - top.alphaF())) / a; };
  QColor c;
  c.setRgbF(float(mix(top.redF(), bottom.redF())), float(mix(top.greenF(), bottom.greenF())),
            float(mix(top.blueF(), bottom.blueF())), float(a));
  return c;
}

const char* bordersView = R"(
import QtQuick
import Korvessan.Kit
Rectangle {
    color: Gate.surface.panel
    property color panel: Gate.surface.panel
    property var pieces: ({
        "chip": [Gate.line.subtle, Gate.surface.raised],
        "field": [Gate.line.strong, Gate.surface.sunken],
        "select": [Gate.line.subtle, Gate.surface.raised],
        "well": [Gate.line.subtle, Gate.surface.canvas],
        "toast": [Qt.rgba(1, 1, 1, 0.12), Gate.surface.raised],
        "kind": [Gate.line.strong, Gate.surface.raised],
        "check": [Gate.line.strong, Gate.surface.sunken],
        "switch": [Gate.line.strong, Gate.surface.hover],
        "key": [Qt.rgba(0, 0, 0, 0.5), Gate.surface.hover]
    })
    Chip { objectName: "chip"; x: 20; y: 20; text: "Plain" }
    GateFieldBackground { objectName: "field"; x: 20; y: 60; width: 120; height: 28 }
    GateSelect { objectName: "select"; x: 20; y: 100; options: [{ value: 1, title: "One" }]; selection: 1 }
    GateSegmented { objectName: "well"; x: 20; y: 140; options: [{ value: 1, title: "One" }, { value: 2, title: "Two" }]; selection: 2 }
    ToastView { objectName: "toast"; x: 20; y: 180; offeredWidth: 320; title: "Kept" }
    KindPicker { x: 360; y: 20; kind: "feeling" }
    GateCheck { objectName: "check"; x: 360; y: 60; text: "Check" }
    GateSwitch { objectName: "switch"; x: 360; y: 100 }
    Kbd { objectName: "key"; x: 360; y: 140; text: "N" }
}
)";

}  // namespace

// A border laid over its shape's fill, as every border of the kit is: the
// translucent line shows the fill under it, not what lies behind the shape.
TEST(KitBorders, ATranslucentBorderLiesOverItsShapesFill) {
  KitView view(QString::fromUtf8(bordersView), QSize(600, 280));
  ASSERT_TRUE(view.root());
  const QImage picture = view.window().grabWindow();
  const QVariantMap pieces = view.get("pieces").toMap();
  const QColor panel = view.get("panel").value<QColor>();
  for (auto it = pieces.begin(); it != pieces.end(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    QQuickItem* item = it.key() == "kind"     ? qobject_cast<QQuickItem*>(view.object("kind-feeling"))
                       : it.key() == "check"  ? qobject_cast<QQuickItem*>(view.object("box"))
                       : it.key() == "switch" ? qobject_cast<QQuickItem*>(view.object("switch"))
                                              : qobject_cast<QQuickItem*>(view.object(it.key()));
    ASSERT_TRUE(item);
    const QVariantList pair = it.value().toList();
    const QColor expected = over(over(pair[0].value<QColor>(), pair[1].value<QColor>()), panel);
    const QPointF top = item->mapToScene(QPointF(item->width() / 2, 0));
    const QColor drawn = picture.pixelColor(QPoint(int(top.x()), int(top.y())));
    EXPECT_NEAR(drawn.red(), expected.red(), 2)
        << drawn.name().toStdString() << " for " << expected.name().toStdString();
    EXPECT_NEAR(drawn.green(), expected.green(), 2);
    EXPECT_NEAR(drawn.blue(), expected.blue(), 2);
  }
}
