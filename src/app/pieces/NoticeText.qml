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
    Text {
        objectName: "noticeMain"
        width: words.width
        text: words.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Gate.text.primary
        font: Gate.font.body
        lineHeightMode: Text.FixedHeight
        lineHeight: 13 * 1.45
    }
    Text {
        objectName: "noticeSmall"
        visible: words.small !== ""
        width: words.width
        text: words.small
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Gate.text.tertiary
        font: Gate.font.small
        lineHeightMode: Text.FixedHeight
        lineHeight: 12 * 1.45
    }
}
