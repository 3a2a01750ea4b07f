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

    component Prism: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: Gate.prismLocations[0]; color: Gate.prismStops[0] }
        GradientStop { position: Gate.prismLocations[1]; color: Gate.prismStops[1] }
        GradientStop { position: Gate.prismLocations[2]; color: Gate.prismStops[2] }
        GradientStop { position: Gate.prismLocations[3]; color: Gate.prismStops[3] }
    }

    Rectangle {
        objectName: "track"
        width: bar.width
        height: 4
        radius: 2
        color: Gate.surface.hover
        // The sweep enters and leaves through the track's rounded ends.
        clip: true
        Rectangle {
            objectName: "sweep"
            visible: !bar.determinate && bar.width > 0
            readonly property real phase: ((bar.now % 2.4) + 2.4) % 2.4 / 2.4
            x: (phase * 1.3 - 0.3) * bar.width
            width: 0.3 * bar.width
            height: 4
            radius: 2
            gradient: Prism {}
        }
    }
    Rectangle {
        objectName: "fill"
        visible: bar.determinate && width > 0
        width: Math.max(0, Math.min(1, Number(bar.value) || 0)) * bar.width
        height: 4
        radius: 2
        color: Gate.steel[8]
        gradient: bar.agent ? prism : null
        Prism { id: prism }
    }
}
