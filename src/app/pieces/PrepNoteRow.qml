import QtQuick
import Korvessan
import Korvessan.Kit

// One of the director's notes in prep, on the script's rows or a shot: its
// number, what it is on, its kind and state, the words and the editor's reply.
Item {
    id: row
    // {id, number, anchor, kind, state {text, style}, canDrop, text, reply}
    property var note: ({})
    signal dropped
    objectName: "note-" + (note.number || 0)
    implicitHeight: body.implicitHeight + 24

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Gate.line.subtle
    }
    GateText {
        x: 16
        y: 12
        width: 22
        text: String(row.note.number || 0)
        textFormat: Text.PlainText
        font: Gate.font.noteNumber
        color: Gate.voice.director
    }
    Column {
        id: body
        x: 16 + 22 + 10
        y: 12
        width: row.width - x - 16
        spacing: 6
        Item {
            width: parent.width
            height: Math.max(chips.implicitHeight, drop.visible ? drop.implicitHeight : 0)
            Row {
                id: chips
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5
                Chip {
                    objectName: "noteAnchor"
                    text: row.note.anchor || ""
                    style: "director"
                    mono: true
                }
                Chip {
                    visible: (row.note.kind || "") !== ""
                    text: row.note.kind || ""
                    style: "label"
                }
                Chip {
                    objectName: "noteState"
                    visible: !!row.note.state
                    text: row.note.state ? row.note.state.text : ""
                    style: row.note.state ? row.note.state.style : "plain"
                }
            }
            GateButton {
                id: drop
                objectName: "dropNote"
                visible: !!row.note.canDrop
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icon: "xmark"
                iconPixels: 9
                iconWeight: Font.DemiBold
                kind: "ghost"
                size: "small"
                help: "Drop this note"
                Accessible.name: "Drop note " + (row.note.number || 0)
                onClicked: row.dropped()
            }
        }
        GateText {
            objectName: "noteText"
            width: parent.width
            text: row.note.text || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.uiFont(13, 400)
            color: Gate.text.primary
        }
        Row {
            visible: (row.note.reply || "") !== ""
            width: parent.width
            spacing: 8
            GemMark { id: replyGem; size: 7; solid: true; y: 4 }
            GateText {
                objectName: "noteReply"
                width: Math.max(0, parent.width - replyGem.width - parent.spacing)
                text: row.note.reply || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Gate.uiFont(12.5, 400)
                color: Gate.text.secondary
            }
        }
    }
}
