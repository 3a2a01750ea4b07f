import QtQuick
import Korvessan.Kit

// A small key cap, for hints beside rows and in footers: at least 18 square,
// wider for a longer name, with a hard one-point ledge under it.
Item {
    id: cap
    property string text
    implicitWidth: Math.max(18, legend.implicitWidth + 8)
    implicitHeight: 18
    Rectangle {
        objectName: "smallKbdLedge"
        y: 1
        width: parent.width
        height: parent.height
        radius: 5
        color: Qt.rgba(0, 0, 0, 0.8)
    }
    Rectangle {
        anchors.fill: parent
        radius: 5
        gradient: Gradient {
            GradientStop { position: 0; color: Gate.surface.hover }
            GradientStop { position: 1; color: Gate.surface.raised }
        }
    }
    // Over the key, its outline: a rectangle's own border would lie beside
    // its fill, over what is behind the key.
    Rectangle {
        anchors.fill: parent
        radius: 5
        color: "transparent"
        border.color: Qt.rgba(0, 0, 0, 0.5)
        border.width: 1
    }
    GateText {
        id: legend
        objectName: "smallKbdText"
        anchors.centerIn: parent
        text: cap.text
        textFormat: Text.PlainText
        color: Gate.text.secondary
        font: Gate.uiFont(10.5, 500)
    }
}
