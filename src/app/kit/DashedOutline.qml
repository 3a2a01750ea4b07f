import QtQuick
import QtQuick.Shapes
import Korvessan

// A rounded rectangle's edge, 1 point wide, dashed 3 on and 3 off, inside its bounds.
Shape {
    id: outline
    property real radius: 10
    property color color: "white"
    ShapePath {
        strokeColor: outline.color
        strokeWidth: 1
        fillColor: "transparent"
        strokeStyle: ShapePath.DashLine
        dashPattern: [3, 3]
        readonly property real r: outline.radius
        readonly property real w: outline.width - 0.5
        readonly property real h: outline.height - 0.5
        startX: r; startY: 0.5
        PathLine { x: outline.width - outline.radius; y: 0.5 }
        PathArc { x: outline.width - 0.5; y: outline.radius; radiusX: outline.radius; radiusY: outline.radius }
        PathLine { x: outline.width - 0.5; y: outline.height - outline.radius }
        PathArc { x: outline.width - outline.radius; y: outline.height - 0.5; radiusX: outline.radius; radiusY: outline.radius }
        PathLine { x: outline.radius; y: outline.height - 0.5 }
        PathArc { x: 0.5; y: outline.height - outline.radius; radiusX: outline.radius; radiusY: outline.radius }
        PathLine { x: 0.5; y: outline.radius }
        PathArc { x: outline.radius; y: 0.5; radiusX: outline.radius; radiusY: outline.radius }
    }
}
