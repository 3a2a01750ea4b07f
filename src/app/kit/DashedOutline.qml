import QtQuick
import QtQuick.Shapes

// A rounded rectangle's edge stroked inside its bounds with a dashed line:
// `lineWidth` points wide, `dash` points on and `gap` points off.
Shape {
    id: outline
    property real radius: 10
    property color color: "white"
    property real lineWidth: 1
    property real dash: 3
    property real gap: 3
    // The stroke's centre line, half its width in from the edge.
    readonly property real inset: lineWidth / 2
    ShapePath {
        strokeColor: outline.color
        strokeWidth: outline.lineWidth
        // Flat ends: a dash is as long as asked, not half a line longer at each end.
        capStyle: ShapePath.FlatCap
        fillColor: "transparent"
        strokeStyle: ShapePath.DashLine
        // Qt measures dashes in line widths.
        dashPattern: [outline.dash / outline.lineWidth, outline.gap / outline.lineWidth]
        startX: outline.radius; startY: outline.inset
        PathLine { x: outline.width - outline.radius; y: outline.inset }
        PathArc { x: outline.width - outline.inset; y: outline.radius; radiusX: outline.radius - outline.inset; radiusY: outline.radius - outline.inset }
        PathLine { x: outline.width - outline.inset; y: outline.height - outline.radius }
        PathArc { x: outline.width - outline.radius; y: outline.height - outline.inset; radiusX: outline.radius - outline.inset; radiusY: outline.radius - outline.inset }
        PathLine { x: outline.radius; y: outline.height - outline.inset }
        PathArc { x: outline.inset; y: outline.height - outline.radius; radiusX: outline.radius - outline.inset; radiusY: outline.radius - outline.inset }
        PathLine { x: outline.inset; y: outline.radius }
        PathArc { x: outline.radius; y: outline.inset; radiusX: outline.radius - outline.inset; radiusY: outline.radius - outline.inset }
    }
}
