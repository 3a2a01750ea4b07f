import QtQuick
import Korvessan.Kit

// A small one-line label marking a state or a voice.
Rectangle {
    id: chip
    property string text
    property string style: "plain"  // plain, director, agent, ok, bad, label
    property string icon
    property bool mono: false
    readonly property var colors: ({
            "plain": [Gate.text.secondary, Gate.surface.raised, true],
            "director": [Gate.voice.director, Gate.voice.directorWash, false],
            "agent": [Gate.voice.agent, Gate.voice.agentWash, false],
            "ok": [Gate.state.approve, Gate.state.approveWash, false],
            "bad": [Gate.state.alert, Gate.state.alertWash, false],
            "label": [Gate.text.tertiary, "transparent", true]
        })[style]
    implicitWidth: row.implicitWidth + 14
    implicitHeight: 20
    radius: 6
    color: colors[1]
    border.color: colors[2] ? Gate.line.subtle : "transparent"
    border.width: colors[2] ? 1 : 0
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        KitIcon {
            visible: chip.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            symbol: chip.icon
            pixels: 9.5
            color: chip.colors[0]
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            color: chip.colors[0]
            font: chip.mono && chip.style !== "label" ? Gate.font.mono : Gate.uiFont(11, 500)
        }
    }
}
