import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// A note with mentions: the field as it's written, the words as they read,
// then the chips of what it mentions.
Rectangle {
    id: scene
    required property string note
    required property var footage
    width: 460
    height: 330
    color: Gate.surface.ground

    Column {
        x: 18
        y: 18
        width: parent.width - 36
        spacing: 14
        NoteField {
            objectName: "mentionNoteField"
            width: parent.width
            text: scene.note
            placeholder: ""
            label: "Note"
            footage: scene.footage
            minHeight: 90
            maxHeight: 160
        }
        MentionText {
            objectName: "mentionNoteText"
            width: parent.width
            text: scene.note
            footage: scene.footage
            // The 13-point system font, its lines 13 × 1.45 apart.
            font: Gate.uiFont(13, 400)
            lineHeight: 18.85
            color: Gate.text.primary
        }
        MentionChips {
            objectName: "mentionChips"
            width: parent.width
            text: scene.note
            footage: scene.footage
        }
    }
}
