import QtQuick
import Korvessan
import Korvessan.Kit

// The new-style sheet on its own over the window's ground.
Rectangle {
    id: scene
    required property size canvas
    required property var model
    width: canvas.width
    height: canvas.height
    color: Gate.surface.ground

    StyleEditSheet {
        model: scene.model
    }
}
