import QtQuick
import Korvessan.Kit

// A symbol of the icon font by the name the views use; an unknown name draws
// nothing. Without a symbol it asks for no glyph and is hidden, so a view
// whose icon is optional shows none.
// The font has only its regular face, which the font engine draws alike at
// every weight short of bold: a weight above regular is drawn by the glyph's
// own outline, grown, over the place the text lays its glyph.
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

    WeightedGlyph {
        glyph: icon.text
        font: icon.font
        color: icon.color
        originX: icon.horizontalAlignment === Text.AlignLeft ? icon.leftPadding
               : icon.horizontalAlignment === Text.AlignRight ? icon.width - icon.rightPadding - icon.contentWidth
               : icon.leftPadding + (icon.width - icon.leftPadding - icon.rightPadding - icon.contentWidth) / 2
        originY: icon.baselineOffset
    }
}
