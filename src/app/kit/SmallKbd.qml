import QtQuick
import Korvessan.Kit

// A small key cap, for hints beside rows and in footers.
Rectangle {
    id: cap
    property string text
    implicitWidth: Math.max(18, legend.implicitWidth + 8)
    implicitHeight: 18
    radius: 4
    color: Gate.surface.raised
    border.color: Gate.line.subtle
    border.width: 1
    Text {
        id: legend
        anchors.centerIn: parent
        text: cap.text
        textFormat: Text.PlainText
        color: Gate.text.secondary
        font: Gate.uiFont(10.5, 500)
    }
}
