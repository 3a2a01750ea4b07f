import QtQuick
import Korvessan.Kit

// A symbol of the icon font by the name the views use; an unknown name draws
// nothing. Without a symbol it asks for no glyph and is hidden, so a view
// whose icon is optional shows none.
Text {
    id: icon
    required property string symbol
    property real pixels: 12
    visible: symbol !== ""
    text: symbol !== "" ? Gate.glyph(symbol) : ""
    textFormat: Text.PlainText
    font.family: Gate.iconFamily
    font.pointSize: Gate.uiFont(pixels, 400).pointSize
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
}
