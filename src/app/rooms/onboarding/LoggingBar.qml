import QtQuick
import Korvessan
import Korvessan.Kit

// The share of takes logged: a track, a prism fill, and a highlight crossing
// the fill every 2.4 s at most 30 times a second, none under reduced motion.
Item {
    id: bar
    property real value: 0
    readonly property real fill: Math.max(0, Math.min(1, value)) * width
    // The desktop's own reduce-motion setting alone stops the highlight, as
    // it stands now, not as it stood when the bar was made.
    readonly property bool moving: (Gate.motionSetting, !Gate.desktopReducesMotion())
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
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: Gate.prismLocations[0]; color: Gate.prismStops[0] }
            GradientStop { position: Gate.prismLocations[1]; color: Gate.prismStops[1] }
            GradientStop { position: Gate.prismLocations[2]; color: Gate.prismStops[2] }
            GradientStop { position: Gate.prismLocations[3]; color: Gate.prismStops[3] }
        }
        // The band is cut to the fill's capsule by drawing only the part of
        // it over the fill, rounded as the fill's ends are: a square clip
        // would show its corners at the ends.
        Rectangle {
            id: band
            objectName: "loggingBarHighlight"
            readonly property real start: (bar.now % 2.4) / 2.4 * (bar.fill + 120) - 120
            readonly property real shownFrom: Math.max(0, start)
            readonly property real shownTo: Math.min(bar.fill, start + 120)
            // The band's own gradient at a point of it, 0 to 1: clear, white
            // at 35% in the middle, clear.
            function alphaAt(p) { return 0.35 * (1 - Math.abs(2 * p - 1)); }
            readonly property real from: (shownFrom - start) / 120
            readonly property real to: (shownTo - start) / 120
            readonly property real middle: width > 0 ? (start + 60 - shownFrom) / width : 0
            visible: bar.moving && width > 0
            x: shownFrom
            width: Math.max(0, shownTo - shownFrom)
            height: parent.height
            radius: height / 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, band.alphaAt(band.from)) }
                GradientStop { position: Math.max(0, Math.min(1, band.middle)); color: Qt.rgba(1, 1, 1, band.alphaAt(Math.max(band.from, Math.min(band.to, 0.5)))) }
                GradientStop { position: 1; color: Qt.rgba(1, 1, 1, band.alphaAt(band.to)) }
            }
        }
    }
}
