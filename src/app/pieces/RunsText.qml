import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// Runs of plain words, each with its own colour or font, in one wrapping
// read-only text: {text, color, font, underline} per run. On the kit's lines
// (`TextLines`): a `lineHeight`, a web-style `leading` or a `lineSpacing`,
// standing in the view's padding, and at most `lineCap` lines, the last cut
// with an ellipsis.
TextEdit {
    id: edit
    property alias runs: writer.runs
    property alias lineHeight: lines.lineHeight
    property alias leading: lines.leading
    property alias lineSpacing: lines.lineSpacing
    property alias lineCap: lines.lineCap
    readonly property alias cut: lines.cut
    readonly property alias plainText: writer.plainText
    // The first line's baseline as drawn, which the view's own
    // `baselineOffset` doesn't follow.
    readonly property real firstBaseline: topPadding + lines.firstBaseline
    topPadding: lines.above
    bottomPadding: lines.below
    readOnly: true
    selectByMouse: false
    activeFocusOnPress: false
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    color: Gate.text.primary
    font: Gate.font.body
    Accessible.role: Accessible.StaticText
    Accessible.name: writer.plainText

    RunsWriter {
        id: writer
        textDocument: edit.textDocument
    }
    TextLines {
        id: lines
        textDocument: edit.textDocument
    }
}
