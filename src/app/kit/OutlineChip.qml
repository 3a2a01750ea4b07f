import QtQuick
import Korvessan.Kit

// A small outlined chip holding one line of text.
Rectangle {
    id: chip
    property string text
    implicitWidth: label.implicitWidth + 14
    implicitHeight: 20
    radius: 6
    color: "transparent"
    border.color: Gate.line.subtle
    border.width: 1
    GateText {
        id: label
        objectName: "outlineChipText"
        anchors.centerIn: parent
        text: chip.text
        textFormat: Text.PlainText
        color: Gate.text.tertiary
        font: Gate.uiFont(11, 500)
        maximumLineCount: 1
    }
}
