// Motions that follow the desktop's own reduce-motion setting and not the
// interface's preference: a lift, a running highlight, the welcome mark's
// rise or a toast's entry from the side goes only where the desktop asks for
// stillness.
#include "app/models/AppPreferences.hpp"
#include "app_views/DesktopAnimations.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gio/gio.h>

#include <cmath>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

const char* motionScene = R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    QuestionsTab {
        objectName: "tab"
        width: 400; height: 300
        questions: ({ "cards": [], "answered": [] })
    }
    LoggingBar { objectName: "bar"; y: 320; width: 300; value: 0.5 }
    FilmsWelcome { y: 400; width: 600; height: 700 }
}
)";

const char* toastScene = R"(
import QtQuick
import Korvessan
import Korvessan.Cut
Item {
    ScreeningMarkToast { title: "Mark 3"; time: "0:12" }
}
)";

TEST(DesktopMotion, TheCardsLiftTheLoggingHighlightTheWelcomeMarksRiseAndTheMarkToastFollowTheDesktopsSettingAlone) {
  registerApplicationViews();
  struct Case {
    const char* preference;  // the interface's "reduceMotion"
    bool desktopAnimates;
  };
  for (const Case& c : {Case{"on", true}, Case{"off", false}, Case{"off", true}}) {
    SCOPED_TRACE(std::string(c.preference) + (c.desktopAnimates ? ", desktop animates" : ", desktop reduces"));
    AppPreferences::set("reduceMotion", std::string(c.preference));
    DesktopAnimations desktop(c.desktopAnimates);
    KitView view(motionScene, QSize(600, 400), "rooms/notes");
    ASSERT_TRUE(view.root());
    EXPECT_EQ(view.get("questionCards", "lift").toDouble(), c.desktopAnimates ? -8 : 0);
    EXPECT_EQ(view.get("bar", "moving").toBool(), c.desktopAnimates);
    EXPECT_EQ(view.get("welcomeMark", "drop").toDouble(), c.desktopAnimates ? 8 : 0);
    // A screening's mark toast comes in from the side, or only fades.
    KitView screening(toastScene, QSize(400, 120), "rooms/cut");
    ASSERT_TRUE(screening.root());
    EXPECT_EQ(screening.get("markToast", "entry").toDouble(), c.desktopAnimates ? 8 : 0);
  }
  AppPreferences::remove("reduceMotion");
}

// The Dailies room's question cards lift as they come and the logging bar's
// highlight runs by the desktop's setting as it stands when they next move:
// a change made after the room or the bar was built reaches them.
TEST(DesktopMotion, TheDailiesLiftAndTheLoggingHighlightFollowADesktopChangeMadeAfterThem) {
  registerApplicationViews();
  AppPreferences::set("reduceMotion", std::string("off"));
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    DailiesRoom { width: 900; height: 500; view: QtObject { property var film: null } }
    LoggingBar { objectName: "bar"; y: 520; width: 300; value: 0.5 }
}
)",
               QSize(900, 560), "rooms/dailies");
  ASSERT_TRUE(view.root());
  for (bool animates : {false, true, false}) {
    SCOPED_TRACE(animates ? "desktop animates" : "desktop reduces");
    DesktopAnimations desktop(animates);
    EXPECT_TRUE(view.runUntil([&] {
      return view.get("assemblyQuestionCards", "lift").toDouble() == (animates ? -8 : 0);
    })) << view.get("assemblyQuestionCards", "lift").toDouble();
    EXPECT_TRUE(view.runUntil([&] { return view.get("bar", "moving").toBool() == animates; }));
  }
  AppPreferences::remove("reduceMotion");
}

// The interface's preference at "system" follows the desktop: a kit motion
// made before the desktop's setting changed takes the new one from its next
// move. The slider's knob keeps its own ease-out of 160 ms whatever either
// says: 80 ms in it stands past half way (the reduced motion's 220 ms would
// stand at 36 %) and after 180 ms at its stop. The glide of 360 ms stands
// short of its end after 180 ms; the reduced motion's 220 ms stand at 82 %.
TEST(DesktopMotion, TheLiftsHighlightRiseAndEntryFollowADesktopChangeMadeWhileTheyShow) {
  registerApplicationViews();
  AppPreferences::set("reduceMotion", std::string("off"));
  DesktopAnimations animating(true);
  KitView view(motionScene, QSize(600, 400), "rooms/notes");
  KitView screening(toastScene, QSize(400, 120), "rooms/cut");
  ASSERT_TRUE(view.root() && screening.root());
  ASSERT_EQ(view.get("questionCards", "lift").toDouble(), -8);
  for (bool animates : {false, true}) {
    SCOPED_TRACE(animates ? "animations back on" : "animations turned off");
    DesktopAnimations desktop(animates);
    EXPECT_TRUE(view.runUntil([&] { return view.get("bar", "moving").toBool() == animates; }));
    EXPECT_EQ(view.get("questionCards", "lift").toDouble(), animates ? -8 : 0);
    EXPECT_EQ(view.get("welcomeMark", "drop").toDouble(), animates ? 8 : 0);
    EXPECT_EQ(screening.get("markToast", "entry").toDouble(), animates ? 8 : 0);
  }
  AppPreferences::remove("reduceMotion");
}

TEST(DesktopMotion, TheKitsMotionsFollowADesktopChangeMadeAfterThemAndTheSlidersKnobKeepsItsEaseOut) {
  AppPreferences::remove("reduceMotion");
  SteppedAnimationTime time;
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Item {
    property var chosen: 1
    property real fade: 1
    StopSlider {
        x: 20; y: 20; width: 232
        label: "Pace"
        stops: [{value: 1, name: "One"}, {value: 2, name: "Two"}, {value: 3, name: "Three"}, {value: 4, name: "Four"}]
        selection: parent.chosen
        onPicked: value => parent.chosen = value
    }
    Rectangle {
        objectName: "fader"
        width: 10; height: 10
        opacity: parent.fade
        MotionBehavior on opacity { motion: "glide" }
    }
}
)");
  ASSERT_TRUE(view.root());
  auto* knob = view.object("knob");
  auto* fader = view.object("fader");
  ASSERT_TRUE(knob && fader);
  int value = 1;
  double opacity = 1;
  for (bool desktopAnimates : {true, false, true}) {
    SCOPED_TRACE(desktopAnimates ? "desktop animates" : "desktop reduces");
    DesktopAnimations desktop(desktopAnimates);
    const double from = knob->property("x").toDouble();
    view.set("chosen", ++value);
    opacity = opacity == 1 ? 0.5 : 1;
    const double fadeFrom = fader->property("opacity").toDouble();
    view.set("fade", opacity);
    time.step(0);
    time.step(80);
    // The stops stand 72 apart.
    const double halfway = knob->property("x").toDouble() - from;
    EXPECT_GT(halfway, 36) << "the knob moved as the reduced motion";
    EXPECT_LT(halfway, 72);
    time.step(100);
    EXPECT_NEAR(knob->property("x").toDouble() - from, 72, 0.01);
    const double faded = std::abs(fader->property("opacity").toDouble() - fadeFrom) / 0.5;
    if (desktopAnimates)
      EXPECT_LT(faded, 0.9) << "the glide of 360 ms ran as the reduced motion";
    else
      EXPECT_NEAR(faded, 180.0 / 220, 0.02);
    // Both to their ends before the next change.
    time.step(400);
  }
  // Nor does the interface's own preference slow the knob.
  AppPreferences::set("reduceMotion", std::string("on"));
  const double from = knob->property("x").toDouble();
  view.set("chosen", value - 1);
  time.step(0);
  time.step(80);
  EXPECT_GT(from - knob->property("x").toDouble(), 36) << "the knob moved as the reduced motion";
  time.step(100);
  EXPECT_NEAR(from - knob->property("x").toDouble(), 72, 0.01);
  AppPreferences::remove("reduceMotion");
}

// A kit motion standing ready (a list's transition, a presence's fade)
// takes a change of reduce motion, the preference's or the desktop's, before
// it next runs, with no host to read it again.
TEST(DesktopMotion, AKitMotionFollowsReduceMotionAsItChanges) {
  AppPreferences::set("reduceMotion", std::string("off"));
  KitView view(R"(
import QtQuick
import Korvessan.Kit
Item {
    readonly property int length: glide.duration
    MotionAnimation { id: glide; motion: "glide" }
}
)");
  ASSERT_TRUE(view.root());
  EXPECT_EQ(view.get("length").toInt(), 360);
  AppPreferences::set("reduceMotion", std::string("on"));
  EXPECT_EQ(view.get("length").toInt(), 220);
  // Following the desktop: its setting turned off, then on again.
  AppPreferences::remove("reduceMotion");
  EXPECT_EQ(view.get("length").toInt(), 360);
  {
    DesktopAnimations desktop(false);
    EXPECT_TRUE(view.runUntil([&] { return view.get("length").toInt() == 220; })) << view.get("length").toInt();
  }
  EXPECT_TRUE(view.runUntil([&] { return view.get("length").toInt() == 360; })) << view.get("length").toInt();
  // Written from another thread, it is told on the application's.
  std::thread([] { AppPreferences::set("reduceMotion", std::string("on")); }).join();
  EXPECT_TRUE(view.runUntil([&] { return view.get("length").toInt() == 220; })) << view.get("length").toInt();
  AppPreferences::remove("reduceMotion");
}

// The editor's shimmer stands still, and the titlebar's menus open and
// close without their fade, once reduce motion turns on while they show.
TEST(DesktopMotion, TheShimmerAndTheTitlebarMenusFadeFollowReduceMotionAsItChanges) {
  registerApplicationViews();
  AppPreferences::set("reduceMotion", std::string("off"));
  SteppedAnimationTime time;
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    ShimmerBorder { objectName: "border"; width: 80; height: 28 }
    Item {
        width: 100; height: 20
        GateMenuPopup { objectName: "menu"; entries: [{ "kind": "item", "id": 1, "title": "Dailies" }] }
    }
}
)",
               QSize(400, 200), "shell");
  ASSERT_TRUE(view.root());
  auto* menu = view.root()->findChild<QObject*>(QStringLiteral("menu"));
  ASSERT_TRUE(menu);
  // The menu's opacity 60 ms after it opens, and 45 ms after it starts to close.
  const auto fading = [&]() -> std::pair<double, double> {
    QMetaObject::invokeMethod(menu, "open");
    view.run();
    time.step(0);
    time.step(60);
    const double opening = menu->property("opacity").toDouble();
    time.step(200);
    QMetaObject::invokeMethod(menu, "close");
    view.run();
    time.step(0);
    time.step(45);
    const double closing = menu->property("opacity").toDouble();
    time.step(200);
    view.run();
    return {opening, closing};
  };
  struct Case {
    std::optional<std::string> preference;  // none: the desktop decides
    bool desktopAnimates;
    bool still;
  };
  for (const Case& c : {Case{"off", true, false}, Case{"on", true, true}, Case{std::nullopt, true, false},
                        Case{std::nullopt, false, true}, Case{"off", false, false}}) {
    SCOPED_TRACE(c.preference.value_or("system") + (c.desktopAnimates ? ", desktop animates" : ", desktop reduces"));
    DesktopAnimations desktop(c.desktopAnimates);
    if (c.preference)
      AppPreferences::set("reduceMotion", *c.preference);
    else
      AppPreferences::remove("reduceMotion");
    EXPECT_TRUE(view.runUntil([&] { return view.get(QStringLiteral("border"), "still").toBool() == c.still; }));
    const auto [opening, closing] = fading();
    if (c.still) {
      EXPECT_EQ(opening, 1) << "the menu faded in with motion reduced";
    } else {
      EXPECT_GT(opening, 0);
      EXPECT_LT(opening, 1) << "the menu showed at once";
      EXPECT_GT(closing, 0);
      EXPECT_LT(closing, 1) << "the menu went at once";
    }
  }
  AppPreferences::remove("reduceMotion");
}

}  // namespace
}  // namespace korvessan::testing
