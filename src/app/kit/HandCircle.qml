import QtQuick
import QtQuick.Shapes
import Korvessan.Kit

// A loosely hand-drawn open ring on a 38 × 30 grid, scaled to its size;
// stroked, filled, or both. `dashes` (points on, points off) dashes the
// stroke; empty draws it whole.
Shape {
    id: circle
    property color strokeColor: Gate.voice.director
    property real lineWidth: 1.5
    property color fillColor: "transparent"
    property var dashes: []
    readonly property real sx: width / 38
    readonly property real sy: height / 30
    ShapePath {
        strokeColor: circle.strokeColor
        strokeWidth: circle.lineWidth
        fillColor: circle.fillColor
        capStyle: ShapePath.RoundCap
        strokeStyle: circle.dashes.length > 0 ? ShapePath.DashLine : ShapePath.SolidLine
        // Qt measures dashes in line widths.
        dashPattern: circle.dashes.length > 0 ? circle.dashes.map(d => d / circle.lineWidth) : [4, 2]
        startX: 30 * circle.sx
        startY: 5.5 * circle.sy
        PathCubic {
            x: 6.2 * circle.sx; y: 6.6 * circle.sy
            control1X: 25 * circle.sx; control1Y: 1.8 * circle.sy
            control2X: 12 * circle.sx; control2Y: 1.6 * circle.sy
        }
        PathCubic {
            x: 9.5 * circle.sx; y: 24.6 * circle.sy
            control1X: 1 * circle.sx; control1Y: 11.2 * circle.sy
            control2X: 2.6 * circle.sx; control2Y: 21 * circle.sy
        }
        PathCubic {
            x: 33.5 * circle.sx; y: 21 * circle.sy
            control1X: 17.1 * circle.sx; control1Y: 28.6 * circle.sy
            control2X: 29.1 * circle.sx; control2Y: 27.2 * circle.sy
        }
        PathCubic {
            x: 28.4 * circle.sx; y: 6.4 * circle.sy
            control1X: 37.1 * circle.sx; control1Y: 15.9 * circle.sy
            control2X: 34.9 * circle.sx; control2Y: 9.2 * circle.sy
        }
    }
}
