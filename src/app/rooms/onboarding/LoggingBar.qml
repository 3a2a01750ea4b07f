import QtQuick
import Korvessan
import Korvessan.Kit

// The share of takes logged: a track, a prism fill, and a highlight crossing
// the fill every 2.4 s at most 30 times a second, none under reduced motion.
Item {
    id: bar
    property real value: 0
    readonly property real fill: Math.max(0, Math.min(1, value)) * width
    // The desktop's own reduce-motion setting alone stops the highlight.
    readonly property bool moving: !Gate.desktopReducesMotion()
    property real now: Gate.clock()
    implicitHeight: 5

    Timer {
        running: bar.moving && bar.visible && bar.fill > 0 && !Gate.clockPinned()
        interval: 34
        repeat: true
        onTriggered: bar.now = Gate.clock()
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Gate.surface.hover
    }
    Rectangle {
        objectName: "loggingBarFill"
        width: bar.fill
        height: parent.height
        radius: height / 2
        clip: true
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: Gate.prismLocations[0]; color: Gate.prismStops[0] }
            GradientStop { position: Gate.prismLocations[1]; color: Gate.prismStops[1] }
            GradientStop { position: Gate.prismLocations[2]; color: Gate.prismStops[2] }
            GradientStop { position: Gate.prismLocations[3]; color: Gate.prismStops[3] }
        }
        Rectangle {
            objectName: "loggingBarHighlight"
            visible: bar.moving
            width: 120
            height: parent.height
            x: (bar.now % 2.4) / 2.4 * (bar.fill + 120) - 120
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.35) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }
}
