import QtQuick
import Korvessan
import Korvessan.Kit

// A group's note: small explanatory text, wrapped, never cut short, on
// web-style lines of 1.45 times its size.
GateText {
    objectName: "groupNote"
    wrapMode: Text.WordWrap
    font: Gate.uiFont(11.5, 400)
    leading: 11.5 * (1.45 - 1.19)
    color: Gate.text.tertiary
}
