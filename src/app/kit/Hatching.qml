import QtQuick
import QtQuick.Shapes

// Diagonals rising to the right, 6 apart along x, in white at `strength`.
// One path of many lines: a path per line would have to be added to and taken
// from the shape as the width changes.
Shape {
    id: hatching
    property real strength: 0.1
    clip: true
    readonly property int lines: width > 0 ? Math.ceil((width + height) / 6) : 0
    ShapePath {
        strokeColor: Qt.rgba(1, 1, 1, hatching.strength)
        strokeWidth: 1
        fillColor: "transparent"
        PathMultiline {
            paths: {
                const h = hatching.height;
                const out = [];
                for (let i = 0; i < hatching.lines; ++i) {
                    const x = -h + i * 6;
                    out.push([Qt.point(x, h), Qt.point(x + h, 0)]);
                }
                return out;
            }
        }
    }
}
