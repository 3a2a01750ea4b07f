import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// One outside note: who sent it and when, where it points, its words with
// their mentions, and what the director can do with it.
Item {
    id: card
    required property var note
    required property OutsideInbox inbox
    objectName: "outsideCard"
    readonly property bool selected: note.selected
    implicitHeight: row.implicitHeight + 14 + 15

    Rectangle {
        anchors.fill: parent
        color: card.selected ? Gate.surface.panel : "transparent"
    }
    HairlineBorder {
        anchors.fill: parent
        bottomEdge: true
    }
    // A click anywhere picks the note; the buttons above keep their own.
    MouseArea {
        anchors.fill: parent
        onClicked: card.inbox.pick(card.note.id)
    }

    Accessible.role: Accessible.ListItem
    Accessible.name: card.note.spoken

    Row {
        id: row
        x: 16
        y: 14
        width: parent.width - 32
        spacing: 10

        Avatar {
            name: card.note.sender
            size: 22
            readonly property string help: card.note.help
        }

        Column {
            width: row.width - 32
            spacing: 6

            // Kept to one line inside the card's inset: a long name gives way
            // first, keeping at least half the line for the role and time.
            // The name and the meta stand on one baseline, and the two, from
            // the higher top to the lower foot, are centred in the line.
            Item {
                id: senderLine
                objectName: "senderLine"
                width: parent.width
                height: 22
                readonly property real ascent: Math.max(sender.baselineOffset, meta.baselineOffset)
                readonly property real descent: Math.max(sender.height - sender.baselineOffset,
                                                         meta.height - meta.baselineOffset)
                readonly property real textBaseline: (height - ascent - descent) / 2 + ascent
                GateText {
                    id: sender
                    objectName: "sender"
                    y: senderLine.textBaseline - baselineOffset
                    width: Math.min(implicitWidth,
                                    senderLine.width - 6 - Math.min(meta.implicitWidth, senderLine.width / 2))
                    text: card.note.sender
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Gate.text.primary
                    font: Gate.uiFont(12.5, 600)
                }
                GateText {
                    id: meta
                    objectName: "meta"
                    x: sender.width + 6
                    width: Math.min(implicitWidth, senderLine.width - x)
                    y: senderLine.textBaseline - baselineOffset
                    text: card.note.meta
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Gate.text.tertiary
                    font: Gate.font.small
                }
            }

            Row {
                spacing: 5
                Chip {
                    objectName: "anchorChip"
                    text: card.note.anchor
                    style: "plain"
                    mono: true
                }
                Chip {
                    objectName: "reactionChip"
                    visible: card.note.reaction
                    text: "No change asked"
                    style: "label"
                }
                Chip {
                    objectName: "otherCutChip"
                    visible: card.note.otherCut !== ""
                    text: card.note.otherCut
                    style: "plain"
                }
            }

            MentionText {
                objectName: "words"
                width: parent.width
                text: card.note.words
                footage: card.inbox.footage
                lineHeight: 18.85
            }

            Row {
                topPadding: 4
                spacing: 6
                GateButton {
                    objectName: "gotIt"
                    visible: card.note.reaction
                    kind: "ghost"
                    size: "small"
                    icon: "checkmark"
                    text: "Got it"
                    Accessible.description: "Clear it from the inbox"
                    help: "Clear it from the inbox"
                    onClicked: card.inbox.clear(card.note.id)
                }
                GateButton {
                    objectName: "makeNote"
                    visible: card.note.reaction
                    kind: "ghost"
                    size: "small"
                    text: "Make it a note"
                    onClicked: card.inbox.accept(card.note.id)
                }
                GateButton {
                    objectName: "accept"
                    visible: !card.note.reaction
                    kind: "normal"
                    size: "small"
                    icon: "checkmark"
                    text: "Accept"
                    Accessible.description: "Add it to the sheet as the next note"
                    help: "Add it to the sheet as the next note"
                    onClicked: card.inbox.accept(card.note.id)
                }
                GateButton {
                    objectName: "editFirst"
                    visible: !card.note.reaction
                    kind: "ghost"
                    size: "small"
                    text: "Edit first"
                    Accessible.description: "Edit first (E)"
                    help: "Edit first (E)"
                    onClicked: card.inbox.editFirst(card.note.id)
                }
                GateButton {
                    objectName: "decline"
                    visible: !card.note.reaction
                    kind: "ghost"
                    size: "small"
                    text: "Decline"
                    Accessible.description: "Decline (⌫)"
                    help: "Decline (⌫)"
                    onClicked: card.inbox.decline(card.note.id)
                }
            }
        }
    }
}
