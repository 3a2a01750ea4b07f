import QtQuick
import Korvessan.Kit

// Plain text on the kit's lines: `lineHeight` points from one line to the
// next, or `lineSpacing` points between its lines over the font's own, none
// under the last; at most `lineCap` lines, the last cut at its end with an
// ellipsis. Left alone, the font's own lines. (A line height of 1 point is no
// line anyone sets: it stands for "not given".) What the lines stand under
// the words is the text's padding, `below`: a view that pads the text itself
// adds this to its own.
Text {
    id: label
    property real lineSpacing: 0
    property int lineCap: 0
    // Qt gives the last line its whole pitch: the spacing under it goes.
    readonly property real below: lineSpacing !== 0 ? -lineSpacing : 0
    textFormat: Text.PlainText
    lineHeightMode: lineHeight === 1 && lineSpacing === 0 ? Text.ProportionalHeight : Text.FixedHeight
    lineHeight: lineSpacing === 0 ? 1 : naturalLine + lineSpacing
    bottomPadding: below
    maximumLineCount: lineCap > 0 ? lineCap : undefined
    elide: lineCap > 0 ? Text.ElideRight : Text.ElideNone
    wrapMode: lineCap > 1 ? Text.Wrap : Text.NoWrap

    // The font's own line as the text lays it out (whole pixels, where the
    // font's metrics have fractions).
    readonly property real naturalLine: ownLine.implicitHeight
    // Outside the item tree: a text keeps no child of its own.
    readonly property Text ownLine: Text {
        text: "X"
        textFormat: Text.PlainText
        Accessible.ignored: true
        font: label.font
    }
}
