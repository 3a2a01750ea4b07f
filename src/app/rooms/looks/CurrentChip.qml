import QtQuick
import Korvessan
import Korvessan.Kit

// The "Current" badge on the tile of the look in force.
Rectangle {
    implicitWidth: chipText.implicitWidth + 10
    implicitHeight: 16
    height: 16
    radius: 4
    color: Gate.surface.raised
    border.color: Gate.over(Gate.line.subtle, color)
    border.width: 1
    GateText {
        id: chipText
        anchors.centerIn: parent
        text: "Current"
        textFormat: Text.PlainText
        font: Gate.uiFont(10, 500)
        color: Gate.text.secondary
    }
}
