import QtQuick
import Korvessan
import Korvessan.Kit

// A notice's words: the main line, and a small line under it when there is one,
// both wrapping, at 1.45 times their size.
Column {
    id: words
    property string text
    property string small
    spacing: 4
    GateText {
        objectName: "noticeMain"
        width: words.width
        text: words.text
        wrapMode: Text.Wrap
        color: Gate.text.primary
        font: Gate.font.body
        lineHeight: 13 * 1.45
    }
    GateText {
        objectName: "noticeSmall"
        visible: words.small !== ""
        width: words.width
        text: words.small
        wrapMode: Text.Wrap
        color: Gate.text.tertiary
        font: Gate.font.small
        lineHeight: 12 * 1.45
    }
}
