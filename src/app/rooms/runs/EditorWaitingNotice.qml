import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// While a turnover waits and the application runs the editor: the editor's
// state, a way to start it, and a way to take the notes back.
Notice {
    id: notice
    objectName: "editorWaitingNotice"
    required property var cutting
    tone: "plain"

    Text {
        objectName: "editorWaitingTitle"
        width: parent.width
        text: notice.cutting.editorState
        textFormat: Text.PlainText
        font: Gate.uiFont(13, 600)
        color: Gate.text.primary
    }
    NoticeText {
        width: parent.width
        text: "Korvessan starts the editor on these notes. Its read-back appears here before anything is cut."
        small: notice.cutting.turnedOverLine
    }
    Row {
        spacing: 8
        GateButton {
            objectName: "startEditor"
            kind: "normal"
            size: "regular"
            text: "Start the editor"
            onClicked: notice.cutting.startEditor()
        }
        GateButton {
            kind: "ghost"
            size: "regular"
            text: "Take notes back"
            onClicked: notice.cutting.takeNotesBack()
        }
    }
}
