import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// A turnover handed over and not yet read back, while Korvessan runs the
// editor: ready for the director to start it, or the editor reading the notes.
Notice {
    id: notice
    objectName: "editorWaitingNotice"
    required property var cutting
    readonly property bool ready: waiting.ready
    tone: ready ? "plain" : "voice"

    EditorWaitingModel {
        id: waiting
        film: notice.cutting.film
    }

    Row {
        spacing: 8
        KitIcon {
            visible: notice.ready
            anchors.verticalCenter: parent.verticalCenter
            symbol: "clock"
            pixels: 11
            font.weight: Font.Medium
            color: Gate.text.tertiary
        }
        GemMark {
            visible: !notice.ready
            anchors.verticalCenter: parent.verticalCenter
            size: 8
        }
        GateText {
            objectName: "editorWaitingTitle"
            text: notice.ready ? "Ready when you are" : "The editor is reading your notes"
            textFormat: Text.PlainText
            font: Gate.uiFont(13, 600)
            color: Gate.text.primary
        }
    }
    NoticeText {
        width: parent.width
        text: notice.ready ? "Start the editor and its read-back appears here before anything is cut."
                           : "Its read-back appears here before anything is cut."
        small: notice.cutting.turnedOverLine
    }
    Row {
        spacing: 8
        GateButton {
            objectName: "startEditor"
            visible: notice.ready
            kind: "normal"
            size: "regular"
            text: "Start the editor"
            onClicked: notice.cutting.startEditor()
        }
        GateButton {
            readonly property string help: "Return these notes to written so you can change them"
            kind: "ghost"
            size: "regular"
            text: "Take notes back"
            onClicked: notice.cutting.takeNotesBack()
        }
    }
}
