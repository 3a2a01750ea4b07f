import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit

// The capsule naming the takes recorded in sync with this one by sound, with
// the waveform when the cut uses this take's sound.
Rectangle {
    id: badge
    property string names
    property string help
    property string spoken
    property bool sound: false
    width: row.implicitWidth + 12
    height: 18
    radius: 9
    color: Qt.rgba(0, 0, 0, 0.55)
    border.width: 1
    border.color: Gate.over(Gate.line.strong, color)
    Accessible.role: Accessible.StaticText
    Accessible.name: badge.spoken
    Row {
        id: row
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        KitIcon {
            objectName: "syncLink"
            anchors.verticalCenter: parent.verticalCenter
            symbol: "link"
            pixels: 9
            font.weight: Font.Bold
            color: Gate.text.primary
        }
        GateText {
            objectName: "syncNames"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: badge.names
            font: Gate.uiFont(10.5, Font.DemiBold, true)
            color: Gate.text.primary
        }
        KitIcon {
            objectName: "syncSound"
            visible: badge.sound
            anchors.verticalCenter: parent.verticalCenter
            symbol: "waveform"
            pixels: 9
            font.weight: Font.Bold
            color: Gate.text.primary
        }
    }
    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }
}
