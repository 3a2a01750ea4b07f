import QtQuick
import QtQuick.Shapes

// Diagonals rising to the right, 6 apart along x, in white at `strength`.
Shape {
    id: hatching
    property real strength: 0.1
    clip: true
    readonly property int lines: width > 0 ? Math.ceil((width + height) / 6) : 0
    Instantiator {
        model: hatching.lines
        delegate: ShapePath {
            required property int index
            strokeColor: Qt.rgba(1, 1, 1, hatching.strength)
            strokeWidth: 1
            fillColor: "transparent"
            startX: -hatching.height + index * 6
            startY: hatching.height
            PathLine { x: -hatching.height + index * 6 + hatching.height; y: 0 }
        }
        onObjectAdded: (index, object) => hatching.data.push(object)
    }
}
