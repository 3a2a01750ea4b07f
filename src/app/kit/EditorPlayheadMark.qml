import QtQuick
import Korvessan.Kit

// Where on the cut the editor last worked: a prism line topped by a small
// diamond. It glides to each new moment and fades two seconds after the
// editor's latest step; a held value (still renderings) keeps it shown.
Item {
    id: mark
    objectName: "editorPlayheadMark"
    // {time, at, hold}
    required property var value
    property real markHeight: 24
    // The strip's own time-to-position mapping.
    required property var xOf
    readonly property bool held: MotionHeld.value
    property var shown: null
    property bool within: false
    // Seconds since 1970 on the kit's clock, which still renderings pin.
    function clockNow() { return Gate.clock() + 978307200 }

    // The moment drawn glides after `shown`; the strip's own mapping places
    // it at once, so a strip that changes width carries the mark with it.
    property real drawnTime: shown !== null ? shown : value.time

    width: 11
    height: markHeight
    x: xOf(drawnTime) - width / 2
    y: 8
    enabled: false
    Accessible.ignored: true
    opacity: within || value.hold ? 1 : 0

    // The settle, or the reduced motion's straight line while reduce motion holds.
    Behavior on drawnTime {
        enabled: mark.shown !== null
        MotionAnimation { motion: "settle" }
    }
    Behavior on opacity {
        id: fade
        enabled: false
        MotionAnimation { motion: "settle" }
    }

    readonly property real time: value.time
    readonly property real at: value.at
    onTimeChanged: if (!held) shown = time
    onHeldChanged: if (!held && shown !== time) shown = time
    onAtChanged: showFor()
    Component.onCompleted: showFor()

    // The two-second showing time after the editor's latest step.
    function showFor() {
        showing.stop();
        if (shown === null) shown = value.time;
        const remaining = value.at + 2.0 - clockNow();
        fade.enabled = false;
        if (remaining > 0) {
            within = true;
            // Never past the two seconds, also for a step stamped ahead of
            // this clock (a timer's interval is an int of milliseconds).
            showing.interval = Math.max(1, Math.min(2000, Math.round(remaining * 1000)));
            showing.start();
        } else {
            within = false;
        }
    }
    Timer {
        id: showing
        repeat: false
        onTriggered: {
            fade.enabled = true;
            mark.within = false;
        }
    }

    Rectangle {
        objectName: "editorPlayheadLine"
        x: (mark.width - 1) / 2
        width: 1
        height: mark.markHeight
        // The prism's colours spread evenly down the line: one point wide,
        // it carries them from its top to its bottom, not along the slant.
        gradient: Gradient {
            GradientStop { position: 0; color: Gate.prismStops[0] }
            GradientStop { position: 1 / 3; color: Gate.prismStops[1] }
            GradientStop { position: 2 / 3; color: Gate.prismStops[2] }
            GradientStop { position: 1; color: Gate.prismStops[3] }
        }
    }
    // The 9-point diamond, its centre on the line's top end, with a dark
    // edge over it just outside it.
    Item {
        objectName: "editorPlayheadDiamond"
        x: (mark.width - 9) / 2
        y: -4.5
        width: 9
        height: 9
        rotation: 45
        // The prism gradient of the editor's voice, at its own stops.
        PrismFill {
            objectName: "editorPlayheadFill"
            anchors.fill: parent
            radius: 1.5
        }
        Rectangle {
            objectName: "editorPlayheadEdge"
            x: -1
            y: -1
            width: 11
            height: 11
            radius: 1.5
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.6)
        }
    }
}
