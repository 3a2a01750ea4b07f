import QtQuick
import Korvessan
import Korvessan.Kit

// A film window as the Dailies scenes draw it, with the frozen interface
// state the room reads.
Item {
    id: scene
    required property var film
    property var dailiesPreview: ({})
    width: 1440
    height: 900

    FilmWindow {
        anchors.fill: parent
        film: scene.film
    }
    WindowButtons { z: 100 }
}
