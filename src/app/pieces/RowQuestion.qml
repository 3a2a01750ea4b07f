import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// The editor's question on one row or shot: its choices with the
// recommended one picked until the director clicks another, and "Answer".
Rectangle {
    id: card
    // {text, choices: [{id, label, detail, recommended}]}
    property var question: ({})
    // The director's click; "" until then.
    property string choice: ""
    readonly property var choices: question.choices || []
    readonly property string picked: PrepTexts.pickedChoice(choices, choice)
    // The id sent, or undefined when there are no choices.
    signal answered(var choiceID)

    radius: 10
    color: Gate.surface.panel
    border.width: 1
    border.color: Gate.over(Qt.rgba(Gate.voice.agent.r, Gate.voice.agent.g, Gate.voice.agent.b, 0.35), color)
    implicitWidth: 360
    implicitHeight: stack.implicitHeight + 28

    Column {
        id: stack
        x: 14
        y: 14
        width: card.width - 28
        spacing: 12

        Row {
            spacing: 9
            width: parent.width
            GemMark {
                size: 8
                y: 5
            }
            GateText {
                objectName: "questionText"
                width: parent.width - 19
                text: card.question.text || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Gate.uiFont(13, 400)
                color: Gate.text.primary
            }
        }
        Column {
            width: parent.width
            spacing: 8
            visible: card.choices.length > 0
            Repeater {
                model: card.choices
                Rectangle {
                    id: choiceButton
                    required property var modelData
                    readonly property bool isPicked: card.picked === modelData.id
                    objectName: "choice-" + modelData.id
                    width: parent.width
                    height: labels.implicitHeight + 16
                    radius: 8
                    color: Gate.surface.raised
                    border.width: isPicked ? 1.5 : 1
                    border.color: Gate.over(isPicked ? Gate.text.primary : Gate.line.subtle, color)
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: modelData.label
                    Accessible.checked: isPicked
                    Accessible.onPressAction: card.choice = modelData.id
                    // Tab stops on a choice; Space or Return picks it.
                    readonly property bool tabStop: true
                    Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) card.choice = modelData.id; }
                    Keys.onReturnPressed: card.choice = modelData.id
                    Keys.onEnterPressed: card.choice = modelData.id
                    FocusRing {}
                    RadioDot {
                        id: dot
                        on: choiceButton.isPicked
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Column {
                        id: labels
                        objectName: "choiceWords"
                        x: dot.x + dot.width + 10
                        y: 8
                        // The row's 10 before the gap that ends it, then the padding.
                        width: parent.width - x - 20
                        spacing: 2
                        GateText {
                            width: parent.width
                            text: choiceButton.modelData.label
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Gate.uiFont(12.5, 500)
                            color: Gate.text.primary
                        }
                        GateText {
                            width: parent.width
                            visible: text !== ""
                            text: choiceButton.modelData.detail || ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Gate.font.caption
                            color: Gate.text.tertiary
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: card.choice = choiceButton.modelData.id
                    }
                }
            }
        }
        Item {
            width: parent.width
            height: answer.height
            GateButton {
                id: answer
                objectName: "answerButton"
                anchors.right: parent.right
                text: "Answer"
                kind: "normal"
                size: "small"
                onClicked: card.answered(PrepTexts.answerChoice(card.choices, card.choice))
            }
        }
    }
}
