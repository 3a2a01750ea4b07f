import QtQuick
import QtQuick.Shapes
import Korvessan.Kit

// The director's pin: a square rounded on three corners, its sharp corner
// turned straight down.
Item {
    id: pin
    property real size: 10
    property color color: Gate.voice.director
    width: size
    height: size
    Accessible.ignored: true
    Shape {
        id: shape
        readonly property real side: pin.size * 0.82
        readonly property real r: Math.min(pin.size / 2, side / 2)
        x: (pin.size - side) / 2
        y: (pin.size - side) / 2
        width: side
        height: side
        rotation: -45
        ShapePath {
            fillColor: pin.color
            strokeColor: "transparent"
            startX: 0
            startY: shape.r
            PathArc { x: shape.r; y: 0; radiusX: shape.r; radiusY: shape.r }
            PathLine { x: shape.side - shape.r; y: 0 }
            PathArc { x: shape.side; y: shape.r; radiusX: shape.r; radiusY: shape.r }
            PathLine { x: shape.side; y: shape.side - shape.r }
            PathArc { x: shape.side - shape.r; y: shape.side; radiusX: shape.r; radiusY: shape.r }
            PathLine { x: 0; y: shape.side }
            PathLine { x: 0; y: shape.r }
        }
    }
}
