import QtQuick
import Korvessan.Kit

// The glow around a mark just made. It does not move.
Item {
    width: 18
    height: 18
    GateShadow { blur: 4; color: Gate.voice.director; cornerRadius: 9; opacity: 0.5 }
    Rectangle {
        anchors.fill: parent
        radius: 9
        color: "transparent"
        border.width: 1.5
        border.color: Qt.rgba(Gate.voice.director.r, Gate.voice.director.g, Gate.voice.director.b, 0.45)
    }
}
