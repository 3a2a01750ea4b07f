import QtQuick
import Korvessan.Kit

// One line of text built from runs, each with its own colour and weight:
// runs are {text, color, weight}, all at `size`.
Row {
    id: line
    property var runs: []
    property real size: 13
    property int elideWidth: -1
    clip: elideWidth >= 0
    Repeater {
        model: line.runs
        Text {
            required property var modelData
            text: modelData.text
            textFormat: Text.PlainText
            color: modelData.color
            font: Gate.uiFont(line.size, modelData.weight || 400)
        }
    }
}
