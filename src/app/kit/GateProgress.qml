import QtQuick
import Korvessan.Kit

// A 4-pixel bar: a fill for a value, else a prism segment sweeping every 2.4 s
// by the kit clock, in step with every other bar.
Item {
    id: bar
    property var value: undefined   // 0...1, or undefined to sweep
    property bool agent: false
    readonly property bool determinate: value !== undefined && value !== null
    property real now: Gate.clock()
    implicitHeight: 4
    height: 4

    Timer {
        running: !bar.determinate && bar.visible && !Gate.clockPinned()
        interval: 16
        repeat: true
        onTriggered: bar.now = Gate.clock()
    }


    Rectangle {
        objectName: "track"
        width: bar.width
        height: 4
        radius: 2
        color: Gate.surface.hover
        // The sweep enters and leaves through the track's rounded ends: only
        // the part of it over the track is drawn, rounded at each end as the
        // track or the segment is there, since a square clip would show the
        // segment's corners past the track's curve.
        Rectangle {
            id: sweep
            objectName: "sweep"
            readonly property real phase: ((bar.now % 2.4) + 2.4) % 2.4 / 2.4
            readonly property real length: 0.3 * bar.width
            readonly property real start: (phase * 1.3 - 0.3) * bar.width
            readonly property real shownFrom: Math.max(0, start)
            readonly property real shownTo: Math.min(bar.width, start + length)
            // Where the shown part begins and ends along the whole segment, 0 to 1.
            readonly property real from: length > 0 ? (shownFrom - start) / length : 0
            readonly property real to: length > 0 ? (shownTo - start) / length : 1
            // A prism stop's place along the shown part, and the prism's colour there.
            function place(i) {
                return to > from ? Math.max(0, Math.min(1, (Gate.prismLocations[i] - from) / (to - from))) : 0;
            }
            function prismAt(p) {
                const at = Gate.prismLocations, colours = Gate.prismStops;
                if (p <= at[0])
                    return colours[0];
                for (let i = 1; i < at.length; ++i) {
                    if (p <= at[i]) {
                        const f = at[i] > at[i - 1] ? (p - at[i - 1]) / (at[i] - at[i - 1]) : 1;
                        const a = colours[i - 1], b = colours[i];
                        return Qt.rgba(a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
                                       a.a + (b.a - a.a) * f);
                    }
                }
                return colours[colours.length - 1];
            }
            function colourAt(i) { return prismAt(from + place(i) * (to - from)); }
            visible: !bar.determinate && width > 0
            x: shownFrom
            width: Math.max(0, shownTo - shownFrom)
            height: 4
            radius: 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: sweep.prismAt(sweep.from) }
                GradientStop { position: sweep.place(0); color: sweep.colourAt(0) }
                GradientStop { position: sweep.place(1); color: sweep.colourAt(1) }
                GradientStop { position: sweep.place(2); color: sweep.colourAt(2) }
                GradientStop { position: sweep.place(3); color: sweep.colourAt(3) }
                GradientStop { position: 1; color: sweep.prismAt(sweep.to) }
            }
        }
    }
    Rectangle {
        objectName: "fill"
        visible: bar.determinate && width > 0
        width: Math.max(0, Math.min(1, Number(bar.value) || 0)) * bar.width
        height: 4
        radius: 2
        color: Gate.steel[8]
        PrismFill {
            anchors.fill: parent
            radius: parent.radius
            visible: bar.agent
        }
    }
}
