import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Notes

// One question of the editor: who asks and when, the notes it holds, the
// choices, the director's own words, and Answer.
Rectangle {
    id: card
    objectName: "questionCard"
    required property var questions
    required property var card
    property bool primary: false
    property bool steel: false

    implicitHeight: stack.implicitHeight + 28
    radius: 10
    color: Gate.surface.panel
    border.color: Qt.rgba(Gate.voice.agent.r, Gate.voice.agent.g, Gate.voice.agent.b, 0.35)
    border.width: 1
    Accessible.role: Accessible.Grouping
    Accessible.name: "Question from the editor"

    function submit() {
        if (card.card.canAnswer) card.questions.answer(card.card.id)
    }

    // Whether the keyboard rests on what holds the card (the room), or on
    // nothing: a field, a choice, a button, a menu, a popover or an alert
    // that holds it keeps its own Return.
    readonly property bool keyboardAround: {
        const item = card.Window.activeFocusItem;
        const window = card.Window.window;
        if (!item || (window && item === window.contentItem)) return true;
        for (let p = card.parent; p; p = p.parent)
            if (p === item) return true;
        return false;
    }
    // The primary card's Answer is the window's default action: Return
    // presses it while the card shows and nothing over it wants Return.
    Shortcut {
        objectName: "answerDefault"
        sequences: ["Return", "Enter"]
        enabled: card.primary && card.visible && card.keyboardAround
                 && card.questions.defaultAnswerID !== "" && card.questions.defaultAnswerID === card.card.id
        onActivated: card.submit()
    }

    Column {
        id: stack
        x: 14
        y: 14
        width: card.width - 28
        spacing: 12
        Row {
            width: parent.width
            spacing: 8
            GemMark {
                id: gem
                anchors.verticalCenter: parent.verticalCenter
                size: 8
            }
            GateText {
                id: asks
                objectName: "editorAsks"
                anchors.verticalCenter: parent.verticalCenter
                text: "Editor asks"
                font: Gate.uiFont(12, 500)
                color: Gate.voice.agent
                lineHeight: 17.4
            }
            // The flexible space, the row's 8 standing on both of its sides.
            Item {
                width: Math.max(0, parent.width - gem.width - asks.width - age.width - 3 * 8)
                height: 1
            }
            GateText {
                id: age
                objectName: "questionAge"
                anchors.verticalCenter: parent.verticalCenter
                text: card.card.age
                font: Gate.font.small
                color: Gate.text.disabled
                lineHeight: 17.4
            }
        }
        GateText {
            objectName: "questionText"
            width: parent.width
            text: card.card.text
            wrapMode: Text.Wrap
            font: Gate.uiFont(13.5, 400)
            color: Gate.text.primary
            lineHeight: 20.25
        }
        SpendLine {
            visible: !!card.card.spend
            width: parent.width
            spend: card.card.spend || ({})
        }
        FlowLayout {
            visible: card.card.holds.length > 0
            width: parent.width
            spacing: 5
            lineSpacing: 5
            Chip { text: "Holds" }
            Repeater {
                model: card.card.holds
                delegate: Chip {
                    required property var modelData
                    objectName: "holdsChip"
                    text: modelData
                    style: "director"
                    mono: true
                }
            }
            GateText {
                objectName: "keepsCutting"
                visible: card.card.keepsCutting
                height: 20
                verticalAlignment: Text.AlignVCenter
                text: "Everything else keeps cutting."
                textFormat: Text.PlainText
                font: Gate.font.caption
                color: Gate.text.tertiary
            }
        }
        Column {
            width: parent.width
            spacing: 8
            Accessible.role: Accessible.Grouping
            Accessible.name: "Choices"
            Repeater {
                model: card.card.choices
                delegate: Loader {
                    required property var modelData
                    width: stack.width
                    sourceComponent: card.card.spend ? spendRow : plainRow
                    Component {
                        id: plainRow
                        QuestionChoiceRow {
                            width: stack.width
                            choice: modelData
                            onPicked: card.questions.pick(card.card.id, modelData.id)
                            onPlay: card.questions.play(card.card.id, modelData.id)
                        }
                    }
                    Component {
                        id: spendRow
                        SpendChoiceRow {
                            width: stack.width
                            choice: modelData
                            onPicked: card.questions.pick(card.card.id, modelData.id)
                        }
                    }
                }
            }
        }
        Item {
            visible: card.card.allowsText
            width: parent.width
            height: 30
            GateFieldBackground {
                anchors.fill: parent
                focused: words.activeFocus
            }
            TextInput {
                id: words
                objectName: "questionWords"
                x: 10
                width: parent.width - 20
                anchors.verticalCenter: parent.verticalCenter
                text: card.card.words
                onTextEdited: card.questions.setWords(card.card.id, text)
                onAccepted: card.submit()
                // Between the choices and Answer in the order Tab walks.
                activeFocusOnTab: true
                font: Gate.font.body
                color: Gate.text.primary
                clip: true
                Accessible.name: "Answer in your words"
            }
            GateText {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                visible: words.text === ""
                text: "Or tell me in your words…"
                textFormat: Text.PlainText
                font: Gate.font.body
                color: Gate.text.disabled
            }
        }
        Item {
            width: parent.width
            height: answerButton.height
            GateButton {
                id: answerButton
                objectName: "questionAnswer"
                anchors.right: parent.right
                kind: card.steel ? "steel" : "normal"
                size: "regular"
                text: "Answer"
                keyHint: "↩"
                enabled: card.card.canAnswer
                readonly property bool disabled: !enabled
                onClicked: card.submit()
            }
        }
    }
}
