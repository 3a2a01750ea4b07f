import QtQuick
import Korvessan
import Korvessan.Kit

// A film window as the screening scenes draw it, with the one view value
// they may set: a screening that starts with its controls hidden.
Item {
    id: scene
    required property var film
    property bool screeningStartsQuiet: false
    width: 1440
    height: 900

    FilmWindow {
        anchors.fill: parent
        film: scene.film
    }
    WindowButtons { z: 100 }
}
