import QtQuick
import Korvessan.Kit

// A view that comes and goes with one of the kit's motions: made when
// `shown` turns on, it fades in from `fromOpacity`, moving from `fromX` and
// `fromY` and growing from `fromScale`; when `shown` turns off it goes back
// the same way and is let go only then. Shown again on its way out, it turns
// back from where it is; with `afresh` (a sheet, which starts from its own
// state each time it is asked for) the view on its way out is let go and a
// new one comes back from there. `progress` runs from 0 (gone) to 1 (in
// place); a presence made shown is in place at once. The view fills the
// presence and has its keyboard focus.
FocusScope {
    id: presence
    property bool shown: false
    property string motion: "settle"
    property real fromOpacity: 0
    property real fromX: 0
    property real fromY: 0
    property real fromScale: 1
    // Where a change is to show at once while reduce motion holds, rather
    // than with the reduced motion.
    property bool stillWhenReduced: false
    property bool afresh: false
    property alias sourceComponent: loader.sourceComponent
    readonly property alias item: loader.item
    // True from the moment it is taken down until it has gone.
    readonly property bool leaving: !shown && loader.active

    // Set by hand, not bound, so the motion is read as the change starts.
    property real progress: 0
    property bool moving: false
    Component.onCompleted: {
        progress = shown ? 1 : 0;
        moving = true;
    }
    property bool still: false
    // Off for a moment while a view on its way out is let go.
    property bool holding: true
    onShownChanged: {
        if (shown && afresh && loader.item) {
            holding = false;
            holding = true;
        }
        animation.refresh();
        still = stillWhenReduced && Gate.reducesMotion();
        progress = shown ? 1 : 0;
    }
    Behavior on progress {
        enabled: presence.moving && !presence.still
        MotionAnimation {
            id: animation
            motion: presence.motion
        }
    }

    Loader {
        id: loader
        objectName: "presence"
        anchors.fill: parent
        focus: true
        active: presence.holding && (presence.shown || presence.progress > 0)
        opacity: presence.fromOpacity + (1 - presence.fromOpacity) * presence.progress
        transform: [
            Scale {
                origin.x: loader.width / 2
                origin.y: loader.height / 2
                xScale: presence.fromScale + (1 - presence.fromScale) * presence.progress
                yScale: xScale
            },
            Translate {
                x: presence.fromX * (1 - presence.progress)
                y: presence.fromY * (1 - presence.progress)
            }
        ]
    }
}
