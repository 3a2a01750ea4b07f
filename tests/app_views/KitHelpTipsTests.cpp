// The kit's help texts: the tooltip a resting pointer brings, on enabled and
// disabled controls alike, and how it gives way to a press, a key, a sheet
// or a popup coming over it, not coming back while the pointer stays.
#include "app/kit/HelpTips.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace korvessan;
using namespace korvessan::testing;

namespace korvessan::kit_help_tips {
namespace {

// The scene stacks by order of declaration: "below" comes first, so it lies under everything and
// counts a press that falls through, while the sheet comes after the column and covers it. The
// column starts at x 40, which leaves x 5 free of controls for parking the pointer. The badge lies
// under its row's mouse area, so its tip has to be found through an area that takes the hover.
const char* tipsView = R"qml(
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Korvessan.Kit
Item {
    id: root
    property int pressedBelow: 0
    property int pressedButton: 0
    property bool sheetShown: false
    property bool popupShown: false
    // A view's own tip that its press turns off and on again.
    property bool busy: false
    function blink() { busy = true; busy = false; }
    MouseArea {
        objectName: "below"
        anchors.fill: parent
        onPressed: root.pressedBelow += 1
    }
    Column {
        x: 40
        y: 40
        spacing: 20
        GateButton {
            objectName: "ready"
            text: "Cut"
            help: "Cut (Ctrl+4)"
            onClicked: root.pressedButton += 1
        }
        GateButton {
            objectName: "blocked"
            text: "Lock picture"
            help: "2 rows have no picture yet"
            enabled: false
            onClicked: root.pressedButton += 1
        }
        // A row's mouse area spread over its parts leaves their help texts be.
        Item {
            objectName: "row"
            width: 300
            height: 24
            property string help: "The whole row"
            Text {
                objectName: "badge"
                x: 200
                text: "In sync"
                property string help: "In sync with 2B T2 by sound."
            }
            MouseArea { anchors.fill: parent; hoverEnabled: true }
        }
        Rectangle {
            objectName: "own"
            width: 80
            height: 24
            ToolTip.text: "Accept every answer (Ctrl+↩)"
            ToolTip.visible: ownArea.containsMouse && !root.busy
            ToolTip.delay: 600
            MouseArea {
                id: ownArea
                anchors.fill: parent
                hoverEnabled: true
                onPressed: root.blink()
            }
        }
    }
    // A sheet over everything, with its scrim taking the pointer.
    Rectangle {
        objectName: "sheet"
        anchors.fill: parent
        visible: root.sheetShown
        color: "#80000000"
        MouseArea { anchors.fill: parent; hoverEnabled: true }
    }
    T.Popup {
        x: 400
        y: 300
        width: 100
        height: 40
        visible: root.popupShown
    }
}
)qml";

// Null when the object found is no QQuickItem, since the cast then fails.
QQuickItem* item(KitView& view, const char* name) {
  return qobject_cast<QQuickItem*>(view.object(QString::fromLatin1(name)));
}

// The tip's text on the item, waited for up to `milliseconds`.
QString tipOn(KitView& view, QQuickItem* on, int milliseconds = 1500) {
  // The wait's own result is dropped because the text is read again after it: a tip that never
  // came gives an empty string, which callers test for. The default wait has to outlast a tip's
  // delay, such as the 600 ms of "own".
  view.runUntil([&] { return !Kit::HelpTips::instance()->shownOn(on).isEmpty(); }, {}, milliseconds);
  return Kit::HelpTips::instance()->shownOn(on);
}

// Whether the item shows no tip for all of `milliseconds`.
bool staysClear(KitView& view, QQuickItem* on, int milliseconds = 1000) {
  // A tip that appears ends the wait at once and gives false, so only a passing check takes the
  // full time. That time must be longer than a tip's delay: with "own" at 600 ms, a wait of 500
  // would miss a tip on its way back.
  return !view.runUntil([&] { return !Kit::HelpTips::instance()->shownOn(on).isEmpty(); }, {}, milliseconds);
}

// In scene coordinates, which the view's pointer calls are given: an 80 by 24 item has its centre
// at (40, 12) from its own top left.
QPointF centreOf(QQuickItem* item) {
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

TEST(KitHelpTips, AHelpTextShowsAfterTheDelayOnEnabledAndDisabledControlsAlike) {
  struct Case {
    const char* item;
    const char* tipOn;  // the item the tip stands on
    QPointF offset;     // from the item's top left; none for its centre
    const char* text;
  };
  // The row is hovered at (20, 12), well left of the badge at x 200, so the row's own text answers
  // there and not the badge's.
  const std::vector<Case> cases = {
      {"ready", "ready", {}, "Cut (Ctrl+4)"},
      {"blocked", "blocked", {}, "2 rows have no picture yet"},
      {"badge", "badge", {}, "In sync with 2B T2 by sound."},
      {"row", "row", {20, 12}, "The whole row"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    KitView view(tipsView, QSize(600, 400));
    view.move({5, 5});
    QQuickItem* target = item(view, c.item);
    QQuickItem* standsOn = item(view, c.tipOn);
    ASSERT_TRUE(target && standsOn);
    // A null offset is exactly (0, 0), so a case can't ask for the item's top left corner: that
    // means the centre.
    const QPointF at = c.offset.isNull() ? centreOf(target) : target->mapToScene(c.offset);
    // Started before the move, so the time measured is never shorter than the pointer's rest. The
    // check below allows 50 ms for a timer firing a little early.
    QElapsedTimer rested;
    rested.start();
    view.move(at);
    EXPECT_EQ(tipOn(view, standsOn), QString::fromUtf8(c.text));
    EXPECT_GE(rested.elapsed(), Kit::HelpTips::desktopDelay - 50) << "the tip waits for the pointer to rest";
    // Off the item, the tip goes.
    view.move({5, 390});
    EXPECT_TRUE(view.runUntil([&] { return Kit::HelpTips::instance()->shownOn(standsOn).isEmpty(); }));
  }
}

TEST(KitHelpTips, ADisabledButtonTakesNoPressNorLetsItThrough) {
  KitView view(tipsView, QSize(600, 400));
  view.click(centreOf(item(view, "blocked")));
  EXPECT_EQ(view.get("pressedButton").toInt(), 0);
  EXPECT_EQ(view.get("pressedBelow").toInt(), 0) << "the press went to what lies under the button";
  // Both buttons add to the same counter, so the disabled one is pressed first, while it is still
  // 0. This second click shows that a press does get counted.
  view.click(centreOf(item(view, "ready")));
  EXPECT_EQ(view.get("pressedButton").toInt(), 1);
}

TEST(KitHelpTips, ATipGivesWayAndStaysAwayWhileThePointerRests) {
  struct Case {
    const char* what;
    const char* item;
    std::function<void(KitView&, QPointF)> act;
  };
  // The popup opens at (400, 300), away from the button, so its opening alone must send the tip
  // off. On "own", the press turns the tip's condition off and on within one handler, which would
  // start its 600 ms delay afresh under the resting pointer.
  const std::vector<Case> cases = {
      {"pressing the control", "ready", [](KitView& v, QPointF at) { v.click(at); }},
      {"pressing a disabled control", "blocked", [](KitView& v, QPointF at) { v.click(at); }},
      {"pressing a key", "ready", [](KitView& v, QPointF) { v.key(Qt::Key_Shift); }},
      {"a sheet coming over it", "ready", [](KitView& v, QPointF) { v.set("sheetShown", true); }},
      {"a popup opening", "ready", [](KitView& v, QPointF) { v.set("popupShown", true); }},
      {"pressing a view's own tip's control", "own", [](KitView& v, QPointF at) { v.click(at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KitView view(tipsView, QSize(600, 400));
    view.move({5, 5});
    QQuickItem* target = item(view, c.item);
    const QPointF at = centreOf(target);
    view.move(at);
    // Without a tip up first, the checks that it goes and stays away would pass with nothing
    // tested.
    ASSERT_FALSE(tipOn(view, target).isEmpty());
    c.act(view, at);
    EXPECT_TRUE(view.runUntil([&] { return Kit::HelpTips::instance()->shownOn(target).isEmpty(); }, {}, 500));
    // Whatever came goes again; the pointer has not moved.
    view.set("sheetShown", false);
    // Both are reset in every case; where neither was shown, this changes nothing.
    view.set("popupShown", false);
    EXPECT_TRUE(staysClear(view, target)) << "the tip came back under a resting pointer";
    // Away and back, it shows again.
    view.move({5, 390});
    view.move(at);
    // The tip is held back only for that one stay of the pointer: leaving the item and coming back
    // ends it.
    EXPECT_FALSE(tipOn(view, target).isEmpty());
  }
}

}  // namespace
}  // namespace korvessan::kit_help_tips
