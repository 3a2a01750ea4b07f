import QtQuick
import Korvessan.Kit

// Five word chips for a note's kind; a click on the chosen one clears it.
// With a `motion`, a change of the suggested kind moves with it: the chip
// turns agent blue, its gem comes and it widens, each at every frame. With
// `choiceMoves` too (the host's choice comes or clears the suggestion), the
// chosen chip's fill, edge and word move with it the same way.
Row {
    id: picker
    property string kind        // "" for none
    property string suggested   // "" for no hint
    property string motion: ""
    property bool choiceMoves: false
    signal chosen(string kind)
    spacing: 3
    function mix(a, b, t) {
        if (t <= 0) return a;
        if (t >= 1) return b;
        return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t)
    }
    Repeater {
        model: ["feeling", "story", "pace", "picture", "sound"]
        Rectangle {
            id: chip
            required property string modelData
            objectName: "kind-" + modelData
            readonly property bool isChosen: picker.kind === modelData
            readonly property bool isSuggested: !isChosen && picker.suggested === modelData
            // 1 while suggested, 0 otherwise, moving between with the picker's motion.
            property real suggestedness: isSuggested ? 1 : 0
            MotionBehavior on suggestedness {
                enabled: picker.motion !== ""
                motion: picker.motion !== "" ? picker.motion : "settle"
            }
            // 1 while chosen; it moves only when the choice moves the suggestion.
            property real chosenness: isChosen ? 1 : 0
            MotionBehavior on chosenness {
                enabled: picker.motion !== "" && picker.choiceMoves
                motion: picker.motion !== "" ? picker.motion : "settle"
            }
            implicitWidth: content.width + 14
            implicitHeight: 24
            radius: 6
            color: chosenness >= 1 ? Gate.surface.raised
                : Qt.rgba(Gate.surface.raised.r, Gate.surface.raised.g, Gate.surface.raised.b,
                          Gate.surface.raised.a * chosenness)
            border.width: 1
            border.color: picker.mix(picker.mix(Gate.line.subtle,
                                                Qt.rgba(Gate.voice.agent.r, Gate.voice.agent.g, Gate.voice.agent.b, 0.4),
                                                suggestedness),
                                     Gate.over(Gate.line.strong, Gate.surface.raised), chosenness)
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
            // The gem and 4 before the word, as much of them as the chip is suggested.
            Item {
                id: content
                anchors.centerIn: parent
                width: word.x + word.implicitWidth
                height: Math.max(gem.height, word.implicitHeight)
                GemMark {
                    id: gem
                    objectName: "suggestedGem"
                    visible: chip.suggestedness > 0
                    opacity: chip.suggestedness
                    anchors.verticalCenter: parent.verticalCenter
                    size: 5
                    solid: true
                }
                Text {
                    id: word
                    objectName: "kindWord"
                    x: (gem.width + 4) * chip.suggestedness
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.modelData.charAt(0).toUpperCase() + chip.modelData.slice(1)
                    textFormat: Text.PlainText
                    color: picker.mix(picker.mix(Gate.text.tertiary, Gate.voice.agent, chip.suggestedness), Gate.text.primary,
                                      chip.chosenness)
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
