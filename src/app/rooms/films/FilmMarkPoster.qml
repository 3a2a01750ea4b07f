import QtQuick
import Korvessan
import QtQuick.Shapes
import Korvessan.Kit
import Korvessan.Films

// The poster of a film with no picture yet: the lit mark on a dark glow, its
// light turned by the film's path so each film keeps its own. Toned as a
// picture is (a locked film's is greyed): each layer takes the tone, which
// is the tone of them all drawn together.
Item {
    id: poster
    property string seed
    property real greyscale: 0
    property real multiply: 1
    function tone(color) { return Gate.toned(color, poster.greyscale, poster.multiply) }
    clip: true

    // Where the poster stands in a rounded clip, its ground takes the curve.
    ClippedFill { anchors.fill: parent; color: poster.tone(Gate.surface.canvas) }

    // An elliptical glow: a circle drawn in a unit square stretched to the poster.
    Shape {
        objectName: "glow"
        width: 100
        height: 100
        transform: Scale { xScale: poster.width / 100; yScale: poster.height / 100 }
        ShapePath {
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: 50; centerY: 42; centerRadius: 62
                focalX: 50; focalY: 42; focalRadius: 0
                GradientStop { position: 0; color: poster.tone(Gate.steel[4]) }
                GradientStop { position: 0.45; color: poster.tone(Gate.steel[2]) }
                GradientStop { position: 1; color: poster.tone(Gate.surface.canvas) }
            }
            // Only the glow's own circle: past it the gradient is the
            // ground's colour, and the ground beneath takes the corners' curve.
            PathAngleArc { centerX: 50; centerY: 42; radiusX: 62; radiusY: 62; startAngle: 0; sweepAngle: 360 }
        }
    }

    Item {
        readonly property real s: 0.46 * poster.height
        width: s
        height: s
        anchors.centerIn: parent
        // The mark's own two leaves cast it.
        GateShadow {
            objectName: "posterMarkShadow"
            blur: 0.13 * parent.s
            offsetY: 0.2 * parent.s
            color: Qt.rgba(0, 0, 0, 0.85)
            brandMark: true
        }
        ChromeMark {
            objectName: "posterMark"
            anchors.fill: parent
            size: parent.s
            light: Films.light(poster.seed)
            greyscale: poster.greyscale
            multiply: poster.multiply
        }
    }
}
