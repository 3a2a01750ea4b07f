import QtQuick
import Korvessan
import Korvessan.Kit

// A take's length, or a hit's time range, on a small glass pill over its
// picture; digits keep their width so the pill does not jitter.
Item {
    id: tag
    objectName: "dailiesDurationTag"
    property string text
    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 8
    width: implicitWidth
    height: implicitHeight
    Rectangle {
        anchors.fill: parent
        radius: 5
        color: Gate.material.glass
        border.width: 1
        border.color: Gate.over(Gate.material.glassBorder, color)
    }
    GateText {
        id: label
        objectName: "durationText"
        x: 6
        y: 4
        textFormat: Text.PlainText
        text: tag.text
        font: Gate.uiFont(10.5, Font.Medium, true)
        color: Gate.text.primary
    }
}
