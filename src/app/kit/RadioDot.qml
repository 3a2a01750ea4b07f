import QtQuick
import Korvessan.Kit

// The picture of one radio choice; callers decide what a click does.
Rectangle {
    property bool on: false
    width: 15
    height: 15
    radius: 7.5
    color: on ? Gate.steel[9] : Gate.surface.sunken
    border.color: on ? "transparent" : Gate.over(Gate.line.strong, color)
    border.width: on ? 0 : 1
    Rectangle {
        visible: parent.on
        anchors.fill: parent
        anchors.margins: 4.5
        radius: width / 2
        color: Gate.steel[1]
    }
}
