import QtQuick
import Korvessan.Kit

// Five word chips for a note's kind; a click on the chosen one clears it.
Row {
    id: picker
    property string kind        // "" for none
    property string suggested   // "" for no hint
    signal chosen(string kind)
    spacing: 3
    Repeater {
        model: ["feeling", "story", "pace", "picture", "sound"]
        Rectangle {
            id: chip
            required property string modelData
            objectName: "kind-" + modelData
            readonly property bool isChosen: picker.kind === modelData
            readonly property bool isSuggested: !isChosen && picker.suggested === modelData
            implicitWidth: content.implicitWidth + 14
            implicitHeight: 24
            radius: 6
            color: isChosen ? Gate.surface.raised : "transparent"
            border.width: 1
            border.color: isChosen ? Gate.over(Gate.line.strong, color)
                : isSuggested ? Qt.rgba(Gate.voice.agent.r, Gate.voice.agent.g, Gate.voice.agent.b, 0.4)
                : Gate.line.subtle
            Accessible.name: word.text
            Accessible.selected: isChosen
            Accessible.role: Accessible.RadioButton
            // Each chip is a stop of the kit's tab order; Space or Return picks it.
            readonly property bool tabStop: picker.enabled
            function pick() { picker.chosen(picker.kind === chip.modelData ? "" : chip.modelData) }
            Keys.onSpacePressed: event => { if (!event.isAutoRepeat) chip.pick() }
            Keys.onReturnPressed: chip.pick()
            Keys.onEnterPressed: chip.pick()
            FocusRing {}
            Row {
                id: content
                anchors.centerIn: parent
                spacing: 4
                GemMark {
                    visible: chip.isSuggested
                    anchors.verticalCenter: parent.verticalCenter
                    size: 5
                    solid: true
                }
                Text {
                    id: word
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.modelData.charAt(0).toUpperCase() + chip.modelData.slice(1)
                    textFormat: Text.PlainText
                    color: chip.isChosen ? Gate.text.primary : chip.isSuggested ? Gate.voice.agent : Gate.text.tertiary
                    font: Gate.uiFont(11.5, 500)
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: chip.pick()
            }
        }
    }
}
