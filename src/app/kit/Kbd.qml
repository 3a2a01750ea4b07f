import QtQuick
import Korvessan.Kit

// The picture of a keyboard key.
Item {
    id: key
    property string text
    implicitWidth: Math.max(22, legend.implicitWidth + 12)
    implicitHeight: Math.max(22, legend.implicitHeight)
    // A hard one-pixel ledge under the key.
    Rectangle {
        y: 1
        width: parent.width
        height: parent.height
        radius: 6
        color: Qt.rgba(0, 0, 0, 0.8)
    }
    Rectangle {
        anchors.fill: parent
        radius: 6
        gradient: Gradient {
            GradientStop { position: 0; color: Gate.surface.hover }
            GradientStop { position: 1; color: Gate.surface.raised }
        }
    }
    // Over the key, its outline: a rectangle's own border would lie beside
    // its fill, over what is behind the key.
    Rectangle {
        anchors.fill: parent
        radius: 6
        color: "transparent"
        border.color: Qt.rgba(0, 0, 0, 0.5)
        border.width: 1
    }
    GateText {
        id: legend
        anchors.centerIn: parent
        text: key.text
        textFormat: Text.PlainText
        color: Gate.text.secondary
        font: Gate.uiFont(11.5, 500)
    }
}
