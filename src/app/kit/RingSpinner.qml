import QtQuick
import QtQuick.Shapes
import Korvessan.Kit

// A thin ring with a quarter arc turning clockwise once every 0.9 s. Still
// while motion is held here, and in stills (the kit clock pinned).
Item {
    id: spinner
    property real size: 12
    // Degrees the arc has turned from twelve o'clock.
    property real angle: 0
    readonly property bool held: MotionHeld.value
    readonly property bool turning: turn.running && !turn.paused
    width: size
    height: size
    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Animation
    Accessible.name: "Working"

    // The square's own circle: the line is centred on it, half outside.
    readonly property real radius: size / 2
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Gate.line.strong
            strokeWidth: 1.5
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: spinner.size / 2
                centerY: spinner.size / 2
                radiusX: spinner.radius
                radiusY: spinner.radius
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
    Shape {
        anchors.fill: parent
        rotation: spinner.angle
        ShapePath {
            strokeColor: Gate.text.primary
            strokeWidth: 1.5
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            // A quarter from twelve o'clock to three.
            PathAngleArc {
                centerX: spinner.size / 2
                centerY: spinner.size / 2
                radiusX: spinner.radius
                radiusY: spinner.radius
                startAngle: -90
                sweepAngle: 90
            }
        }
    }
    NumberAnimation {
        id: turn
        target: spinner
        property: "angle"
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: spinner.visible && !Gate.clockPinned()
        // Paused, not stopped: released, it goes on from where it stood.
        paused: running && spinner.held
    }
}
