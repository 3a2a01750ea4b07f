import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// A note's words with their mentions drawn as mentions, read-only. The words
// are plain text; the highlighter only lays formats over them.
TextEdit {
    id: edit
    property var footage: []
    readonly property alias highlighter: highlighter
    readOnly: true
    selectByMouse: false
    activeFocusOnPress: false
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    color: Gate.text.primary
    font: Gate.font.body

    MentionHighlighter {
        id: highlighter
        textDocument: edit.textDocument
        footage: edit.footage
    }
    MentionGlyphs {
        edit: edit
        marks: highlighter.marks
    }
}
