import QtQuick
import Korvessan
import Korvessan.Kit

// A scene whose view comes later: its canvas on the window's ground, saying
// what will be there.
Rectangle {
    id: scene
    required property size canvas
    required property string what
    width: canvas.width
    height: canvas.height
    color: Gate.surface.ground

    Unbuilt {
        anchors.fill: parent
        what: scene.what
    }
}
