import QtQuick
import Korvessan.Kit

// One line of text built from runs, each with its own colour and weight:
// runs are {text, color, weight}, all at `size`, on the kit's lines
// (`GateText`): `lineHeight` points tall (the font's own when 0), half of
// what it adds above the words; given an `elideWidth`, the line is cut there
// with an ellipsis.
Row {
    id: line
    property var runs: []
    property real size: 13
    property int elideWidth: -1
    property real lineHeight: 0

    FontMetrics {
        id: metrics
        font: Gate.uiFont(line.size, 400)
    }
    Repeater {
        model: line.runs
        GateText {
            required property var modelData
            text: modelData.text
            color: modelData.color
            font: Gate.uiFont(line.size, modelData.weight || 400)
            lineHeight: line.lineHeight > 0 ? line.lineHeight : sizeLine
            // Each run has what the runs before it leave of the line; the
            // one that meets its end ends in the ellipsis, those after show
            // nothing.
            width: line.elideWidth < 0 ? implicitWidth : Math.max(0, Math.min(implicitWidth, line.elideWidth - x))
            elide: line.elideWidth < 0 ? Text.ElideNone : Text.ElideRight
            visible: width >= Math.min(implicitWidth, metrics.advanceWidth("…"))
        }
    }
}
