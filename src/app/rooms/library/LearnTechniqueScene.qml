import QtQuick
import Korvessan
import Korvessan.Kit

// The learn-a-technique sheet as it opens over the cut room's film, on the ground.
Rectangle {
    id: scene
    required property var film
    width: 520
    height: 400
    color: Gate.surface.ground
    LearnTechniqueSheet {
        film: scene.film
    }
}
