import QtQuick
import Korvessan
import Korvessan.Kit

// A group's note: small explanatory text, wrapped, never cut short.
Text {
    objectName: "groupNote"
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    font: Gate.uiFont(11.5, 400)
    lineHeightMode: Text.FixedHeight
    lineHeight: 11.5 * 1.45
    color: Gate.text.tertiary
}
