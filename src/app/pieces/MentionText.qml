import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// A note's words with their mentions drawn as mentions, read-only. The words
// are plain text; the highlighter only lays formats over them. On the kit's
// lines (`TextLines`): a `lineHeight`, a web-style `leading` or a
// `lineSpacing`, standing in the view's padding, and at most `lineCap` lines,
// the last cut with an ellipsis.
TextEdit {
    id: edit
    property var footage: []
    property alias lineHeight: lines.lineHeight
    property alias leading: lines.leading
    property alias lineSpacing: lines.lineSpacing
    property alias lineCap: lines.lineCap
    readonly property alias cut: lines.cut
    // The first line's baseline as drawn, which a line height sets lower
    // than the view's own `baselineOffset` says: what a head aligned on the
    // words' first baseline stands on.
    readonly property real firstBaseline: topPadding + lines.firstBaseline
    readonly property alias highlighter: highlighter
    topPadding: lines.above
    bottomPadding: lines.below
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
    TextLines {
        id: lines
        textDocument: edit.textDocument
    }
    // The words' font is the symbols' too, its size and weight.
    MentionGlyphs {
        edit: edit
        marks: highlighter.marks
        pixels: edit.font.pixelSize > 0 ? edit.font.pixelSize : edit.font.pointSize / Gate.uiFont(1, 400).pointSize
        weight: edit.font.weight
    }
}
