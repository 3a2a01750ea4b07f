import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Styles

// The brief's list of styles grown to the canvas's height, over the window's
// ground.
Rectangle {
    id: scene
    required property var film
    required property string chosen
    width: 460
    height: 420
    color: Gate.surface.ground

    StyleList {
        width: 460
        height: scene.height
        film: scene.film
        chosen: scene.chosen
    }
}
