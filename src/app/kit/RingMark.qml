import QtQuick
import Korvessan.Kit

// A ring in the director's amber.
Rectangle {
    property real size: 12
    width: size
    height: size
    radius: size / 2
    color: "transparent"
    border.width: 1.5
    border.color: Gate.voice.director
}
