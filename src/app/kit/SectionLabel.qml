import QtQuick
import Korvessan.Kit

// A caption over a group, in capitals, on one line.
GateText {
    textFormat: Text.PlainText
    font.family: Gate.font.label.family
    font.pointSize: Gate.font.label.pointSize
    font.weight: Gate.font.label.weight
    font.capitalization: Font.AllUppercase
    font.letterSpacing: 0.74
    color: Gate.text.disabled
    wrapMode: Text.NoWrap
    maximumLineCount: 1
}
