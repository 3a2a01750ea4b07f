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
// alone, the size's own lines. Every line is counted from the size's own
// line (`Gate.naturalLine`), never Qt's, which at 12.5 points and at most
// sizes of the monospaced face is a point or more taller. What the lines
// stand above and under the words is the text's padding, `above` and
// `below`: a `padding` given stands outside them, and a view that sets its
// own top or bottom padding adds them to it.
Text {
    id: label
    property real lineSpacing: 0
    property real leading: 0
    property int lineCap: 0
    // Left alone, the line is the size's own: a line height given is any other.
    readonly property bool heightGiven: lineSpacing === 0 && leading === 0 && lineHeight !== sizeLine
    readonly property real spread: leading !== 0 ? leading : heightGiven ? Math.max(0, lineHeight - sizeLine) : 0
    // Where the size's own line is taller than Qt's (the smallest sizes), the
    // glyphs stand in its middle, where Qt's own line centred has them.
    readonly property real above: heightGiven || leading !== 0 ? spread / 2 : Math.max(0, sizeLine - qtLine) / 2
    // Qt gives the last line its whole pitch, or its own line where that is
    // taller: the spacing under it goes, and so does what its own line adds.
    readonly property real below: (lineSpacing !== 0 ? -lineSpacing : 0) - above - Math.max(0, qtLine - lineHeight)
    textFormat: Text.PlainText
    // Always a fixed line. Qt sets each line's glyphs at the top of its
    // pitch, so the first baseline stays where Qt's own line has it, and a
    // descender that reaches under a shorter line still paints (a text clips
    // nothing of its own).
    lineHeightMode: Text.FixedHeight
    lineHeight: sizeLine + (lineSpacing !== 0 ? lineSpacing : leading)
    // Qt draws each line at the top of its pitch: what the line adds stands
    // under it, so half of it moves above the first.
    // A `padding` given stands outside the text's own above and below.
    topPadding: padding + above
    bottomPadding: padding + below
    maximumLineCount: lineCap > 0 ? lineCap : undefined
    elide: lineCap > 0 ? Text.ElideRight : Text.ElideNone
    wrapMode: lineCap > 1 ? Text.Wrap : Text.NoWrap

    // The line Qt's own text lays in the font, and the size's own line
    // that every line here is counted from.
    readonly property real qtLine: Gate.qtLine(font)
    readonly property real sizeLine: Gate.naturalLine(font)
}
