import QtQuick
import Korvessan
import Korvessan.Kit

// The editor can't do some notes yet: why, the note it quotes, the ways out
// to pick from, Answer, and a look at the take it would rather use.
Notice {
    id: notice
    objectName: "cantNotice"
    required property var questions
    required property var card
    tone: "cant"
    Accessible.role: Accessible.Grouping
    Accessible.name: card.spoken

    Row {
        width: parent.width
        spacing: 8
        KitIcon {
            objectName: "cantMark"
            anchors.verticalCenter: parent.verticalCenter
            symbol: notice.card.mark
            pixels: 11
            font.weight: Font.Medium
            color: Gate.state.alert
        }
        GateText {
            objectName: "cantTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 19 - chipRow.width - 8
            text: notice.card.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Gate.uiFont(13, 600)
            color: Gate.text.primary
        }
        Row {
            id: chipRow
            objectName: "cantChips"
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Repeater {
                model: notice.card.chips
                delegate: Chip {
                    required property var modelData
                    text: modelData
                    style: "director"
                    mono: true
                }
            }
        }
    }
    NoticeText {
        width: parent.width
        text: notice.card.text
        small: notice.card.small
    }
    Column {
        width: parent.width
        spacing: 8
        Accessible.role: Accessible.Grouping
        Accessible.name: notice.card.choicesLabel
        Repeater {
            model: notice.card.choices
            delegate: CantChoiceRow {
                required property var modelData
                width: parent.width
                choice: modelData
                onPicked: notice.questions.pick(notice.card.id, modelData.id)
            }
        }
    }
    Row {
        spacing: 8
        GateButton {
            objectName: "cantAnswer"
            kind: "normal"
            size: "regular"
            text: "Answer"
            keyHint: "↩"
            enabled: notice.card.canAnswer
            readonly property bool disabled: !enabled
            onClicked: notice.questions.answerOrConfirm(notice.card.id)
        }
        GateButton {
            objectName: "cantShowMe"
            visible: notice.card.showMe !== ""
            kind: "ghost"
            size: "regular"
            text: notice.card.showMe
            onClicked: notice.questions.show(notice.card.id)
        }
    }
}
