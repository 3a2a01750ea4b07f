import QtQuick
import Korvessan.Kit

// A symbol of the icon font by the name the views use; an unknown name draws
// nothing.
Text {
    id: icon
    required property string symbol
    property real pixels: 12
    text: Gate.glyph(symbol)
    textFormat: Text.PlainText
    font.family: Gate.iconFamily
    font.pointSize: Gate.uiFont(pixels, 400).pointSize
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
}
