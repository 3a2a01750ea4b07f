import QtQuick
import Korvessan
import QtQuick.Shapes
import Korvessan.Kit

// The dashed frame over the cards while files are dragged over them.
Item {
    id: frame
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(Gate.surface.hover.r, Gate.surface.hover.g, Gate.surface.hover.b, 0.4)
    }
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Gate.line.strong
            strokeWidth: 1.5
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            dashPattern: [6 / 1.5, 4 / 1.5]
            startX: 12; startY: 0.75
            PathLine { x: frame.width - 12; y: 0.75 }
            PathArc { x: frame.width - 0.75; y: 12; radiusX: 11.25; radiusY: 11.25 }
            PathLine { x: frame.width - 0.75; y: frame.height - 12 }
            PathArc { x: frame.width - 12; y: frame.height - 0.75; radiusX: 11.25; radiusY: 11.25 }
            PathLine { x: 12; y: frame.height - 0.75 }
            PathArc { x: 0.75; y: frame.height - 12; radiusX: 11.25; radiusY: 11.25 }
            PathLine { x: 0.75; y: 12 }
            PathArc { x: 12; y: 0.75; radiusX: 11.25; radiusY: 11.25 }
        }
    }
    GateText {
        anchors.centerIn: parent
        text: "Add to the library"
        textFormat: Text.PlainText
        font: Gate.font.title
        color: Gate.text.primary
    }
}
