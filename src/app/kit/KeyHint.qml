import QtQuick
import Korvessan.Kit

// The dimmed shortcut text inside a button's label.
Text {
    property color ink: Gate.text.primary
    textFormat: Text.PlainText
    color: ink
    opacity: 0.55
    font: Gate.uiFont(11, 500)
}
