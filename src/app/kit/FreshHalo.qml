import QtQuick
import Korvessan.Kit

// The glow around a mark just made: the outline's own shadow, a ring of
// light, never a filled disc. It does not move.
Item {
    width: 18
    height: 18
    GateShadow {
        objectName: "freshGlow"
        blur: 4
        outline: 1.5
        color: Gate.voice.director
        cornerRadius: 9
        // As faint as the outline it is the shadow of.
        opacity: 0.45
    }
    Rectangle {
        anchors.fill: parent
        radius: 9
        color: "transparent"
        border.width: 1.5
        border.color: Qt.rgba(Gate.voice.director.r, Gate.voice.director.g, Gate.voice.director.b, 0.45)
    }
}
