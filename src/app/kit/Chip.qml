import QtQuick
import Korvessan.Kit

// A small one-line label marking a state or a voice; given a greatest
// width, a longer text ends in an ellipsis.
Rectangle {
    id: chip
    property string text
    property real maxWidth: Infinity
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
    implicitWidth: Math.min(maxWidth, iconMark.shownWidth + chipText.implicitWidth + 14)
    implicitHeight: 20
    baselineOffset: row.y + chipText.y + chipText.baselineOffset
    radius: 6
    color: colors[1]
    border.color: colors[2] ? Gate.over(Gate.line.subtle, color) : "transparent"
    border.width: colors[2] ? 1 : 0
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        KitIcon {
            id: iconMark
            readonly property real shownWidth: visible ? width + row.spacing : 0
            visible: chip.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            symbol: chip.icon
            pixels: 9.5
            font.weight: Font.DemiBold
            color: chip.colors[0]
        }
        GateText {
            id: chipText
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, chip.width - 14 - iconMark.shownWidth))
            elide: Text.ElideRight
            text: chip.text
            textFormat: Text.PlainText
            color: chip.colors[0]
            font: chip.mono && chip.style !== "label" ? Gate.font.mono : Gate.uiFont(11, 500)
        }
    }
}
