import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Cut

// The question before reverting one change, for the kit's popover: what
// happens, "Cancel" (Escape) and "Revert" (Return). The answered row that
// owns it shows it while the film's revert note is its note.
Column {
    id: popover
    objectName: "revertPopover"
    required property var film
    required property string noteID
    required property string cutID
    readonly property RevertView model: RevertView {
        film: popover.film
        noteID: popover.noteID
        cutID: popover.cutID
    }

    width: 300
    padding: 14
    spacing: 10
    focus: true
    Component.onCompleted: forceActiveFocus()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape) {
            popover.model.cancel()
            event.accepted = true
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            popover.model.revert()
            event.accepted = true
        }
    }

    GateText {
        objectName: "revertQuestion"
        width: popover.width - 28
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: popover.model.question
        font: Gate.uiFont(13, 600)
        color: Gate.text.primary
    }
    GateText {
        objectName: "revertExplanation"
        width: popover.width - 28
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: popover.model.explanation
        font: Gate.font.small
        color: Gate.text.tertiary
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 14
        spacing: 8
        GateButton {
            objectName: "revertCancel"
            kind: "ghost"
            text: "Cancel"
            onClicked: popover.model.cancel()
        }
        GateButton {
            objectName: "revertButton"
            text: "Revert"
            onClicked: popover.model.revert()
        }
    }
}
