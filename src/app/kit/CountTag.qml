import QtQuick
import Korvessan.Kit

// A small count badge inside a button's label.
Rectangle {
    id: tag
    property string text
    property bool onSteel: false
    property color ink: Gate.text.primary
    implicitWidth: label.implicitWidth + 10
    implicitHeight: label.implicitHeight + 6
    radius: 4
    color: onSteel ? Qt.rgba(0, 0, 0, 0.12) : Qt.rgba(1, 1, 1, 0.08)
    GateText {
        id: label
        anchors.centerIn: parent
        text: tag.text
        textFormat: Text.PlainText
        color: tag.ink
        font: Gate.uiFont(11, 600, true)
    }
}
