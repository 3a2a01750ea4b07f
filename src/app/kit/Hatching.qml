import QtQuick
import QtQuick.Shapes

// Diagonals rising to the right, 6 apart along x, in white at `strength`.
// One path for all of them: paths made and unmade as the size changes would
// leave the shape holding paths that are gone.
Shape {
    id: hatching
    property real strength: 0.1
    clip: true
    readonly property int lines: width > 0 ? Math.ceil((width + height) / 6) : 0
    readonly property string strokes: {
        let d = ""
        for (let i = 0; i < lines; ++i) {
            const x0 = -height + i * 6
            d += "M " + x0 + " " + height + " L " + (x0 + height) + " 0 "
        }
        return d
    }
    ShapePath {
        strokeColor: Qt.rgba(1, 1, 1, hatching.strength)
        strokeWidth: 1
        fillColor: "transparent"
        PathSvg { path: hatching.strokes }
    }
}
