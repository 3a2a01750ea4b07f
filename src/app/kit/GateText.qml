import QtQuick
import Korvessan.Kit

// Plain text on the kit's lines, given one of:
// - `lineSpacing` N: N points between its lines, none above the first line
//   or under the last;
// - `leading` S, a web-style line: S points between its lines over the
//   size's own line, and half of S above the first line and under the last;
// - `lineHeight` H: lines H points apart, with half of what H adds to the
//   size's own line above the first line and under the last.
// At most `lineCap` lines, the last cut at its end with an ellipsis. Left
// alone, the font's own lines. (A line height of 1 point is no line anyone
// sets: it stands for "not given".) What the lines stand above and under the
// words is the text's padding, `above` and `below`: a view that pads the text
// itself adds these to its own.
Text {
    id: label
    property real lineSpacing: 0
    property real leading: 0
    property int lineCap: 0
    readonly property bool heightGiven: lineHeight !== 1 && lineSpacing === 0 && leading === 0
    readonly property real spread: leading !== 0 ? leading : heightGiven ? Math.max(0, lineHeight - sizeLine) : 0
    readonly property real above: spread / 2
    // Qt gives the last line its whole pitch: the spacing under it goes.
    readonly property real below: lineSpacing !== 0 ? -lineSpacing : -above
    textFormat: Text.PlainText
    lineHeightMode: lineHeight === 1 && lineSpacing === 0 && leading === 0 ? Text.ProportionalHeight : Text.FixedHeight
    lineHeight: lineSpacing !== 0 ? naturalLine + lineSpacing : leading !== 0 ? sizeLine + leading : 1
    // Qt draws each line at the top of its pitch: what the line adds stands
    // under it, so half of it moves above the first.
    topPadding: above
    bottomPadding: below
    maximumLineCount: lineCap > 0 ? lineCap : undefined
    elide: lineCap > 0 ? Text.ElideRight : Text.ElideNone
    wrapMode: lineCap > 1 ? Text.Wrap : Text.NoWrap

    // The font's own line as the text lays it out (whole pixels, where the
    // font's metrics have fractions), and the line of type at its size that
    // line heights are counted from.
    readonly property real naturalLine: ownLine.implicitHeight
    readonly property real sizeLine: Gate.naturalLine(font)
    // Outside the item tree: a text keeps no child of its own.
    readonly property Text ownLine: Text {
        text: "X"
        textFormat: Text.PlainText
        Accessible.ignored: true
        font: label.font
    }
}
