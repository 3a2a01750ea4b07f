import QtQuick
import Korvessan.Kit

// A round badge with a person's initials, the same for every role.
Rectangle {
    id: avatar
    property string name
    property real size: 24
    width: size
    height: size
    radius: size / 2
    color: Gate.surface.hover
    border.color: Gate.over(Gate.line.strong, color)
    border.width: 1
    Accessible.name: name
    GateText {
        anchors.centerIn: parent
        text: Gate.initials(avatar.name)
        textFormat: Text.PlainText
        color: Gate.text.primary
        font: Gate.uiFont(avatar.size * 0.43, 600)
    }
}
