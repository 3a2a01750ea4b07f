import QtQuick
import Korvessan.Kit

// One line of text built from runs, each with its own colour and weight:
// runs are {text, color, weight}, all at `size`. `lineHeight` points tall
// (the font's own when 0), or `lineSpacing` points more than the font's own;
// given an `elideWidth`, the line is cut there with an ellipsis.
Row {
    id: line
    property var runs: []
    property real size: 13
    property int elideWidth: -1
    property real lineHeight: 0
    property real lineSpacing: 0
    readonly property bool fixedLines: lineHeight > 0 || lineSpacing !== 0

    FontMetrics {
        id: metrics
        font: Gate.uiFont(line.size, 400)
    }
    // The font's own line as a text lays it out.
    Text {
        id: probe
        visible: false
        text: "X"
        textFormat: Text.PlainText
        Accessible.ignored: true
        font: metrics.font
    }
    Repeater {
        model: line.runs
        Text {
            required property var modelData
            text: modelData.text
            textFormat: Text.PlainText
            color: modelData.color
            font: Gate.uiFont(line.size, modelData.weight || 400)
            lineHeightMode: line.fixedLines ? Text.FixedHeight : Text.ProportionalHeight
            lineHeight: line.lineHeight > 0 ? line.lineHeight : line.fixedLines ? probe.implicitHeight + line.lineSpacing : 1
            // Each run has what the runs before it leave of the line; the
            // one that meets its end ends in the ellipsis, those after show
            // nothing.
            width: line.elideWidth < 0 ? implicitWidth : Math.max(0, Math.min(implicitWidth, line.elideWidth - x))
            elide: line.elideWidth < 0 ? Text.ElideNone : Text.ElideRight
            visible: width >= Math.min(implicitWidth, metrics.advanceWidth("…"))
        }
    }
}
