import QtQuick
import QtQuick.Shapes
import Korvessan.Kit

// A loosely hand-drawn open ring on a 38 × 30 grid, scaled to its size;
// stroked, filled, or both. `trim` is how much of the stroke is drawn, from
// where the pen starts: the ring draws itself on as it grows to 1. `dashes`
// (points on, points off) dashes a ring drawn whole instead.
Shape {
    id: circle
    property color strokeColor: Gate.voice.director
    property real lineWidth: 1.5
    property color fillColor: "transparent"
    property real trim: 1
    property var dashes: []
    readonly property real sx: width / 38
    readonly property real sy: height / 30
    // The pen's way round, measured along the curves at its size.
    readonly property real strokeLength: {
        const points = [[30, 5.5], [25, 1.8], [12, 1.6], [6.2, 6.6], [1, 11.2], [2.6, 21], [9.5, 24.6],
                        [17.1, 28.6], [29.1, 27.2], [33.5, 21], [37.1, 15.9], [34.9, 9.2], [28.4, 6.4]];
        let length = 0;
        for (let c = 0; c + 3 < points.length; c += 3) {
            let [px, py] = [points[c][0] * sx, points[c][1] * sy];
            for (let i = 1; i <= 32; ++i) {
                const t = i / 32, u = 1 - t;
                const w = [u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t];
                let x = 0, y = 0;
                for (let k = 0; k < 4; ++k) {
                    x += w[k] * points[c + k][0] * sx;
                    y += w[k] * points[c + k][1] * sy;
                }
                length += Math.hypot(x - px, y - py);
                [px, py] = [x, y];
            }
        }
        return length;
    }
    ShapePath {
        strokeColor: circle.strokeColor
        strokeWidth: circle.lineWidth
        // Dashed as asked; else trimmed: one dash as long as the part drawn,
        // then a gap past the end. Qt measures dashes in line widths.
        strokeStyle: circle.dashes.length > 0 || circle.trim < 1 ? ShapePath.DashLine : ShapePath.SolidLine
        dashPattern: circle.dashes.length > 0 ? circle.dashes.map(d => d / Math.max(circle.lineWidth, 0.01))
            : [Math.max(0, circle.trim) * circle.strokeLength / Math.max(circle.lineWidth, 0.01),
               (circle.strokeLength + 10) / Math.max(circle.lineWidth, 0.01)]
        fillColor: circle.fillColor
        capStyle: ShapePath.RoundCap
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
