import QtQuick
import Korvessan.Kit

// The dimmed shortcut text inside a button's label, medium; as a key cap's
// legend, the plain monospaced face in the disabled colour instead of the ink.
GateText {
    property color ink: Gate.text.primary
    property bool cap: false
    textFormat: Text.PlainText
    color: cap ? Gate.text.disabled : ink
    opacity: cap ? 1 : 0.55
    font: Gate.uiFont(11, cap ? 400 : 500, cap)
}
