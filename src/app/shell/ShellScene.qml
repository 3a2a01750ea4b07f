import QtQuick
import Korvessan
import Korvessan.Kit

// The main window as it shows an open film: the film window under the
// window's own buttons.
Item {
    id: scene
    required property var film
    width: 1440
    height: 900

    FilmWindow {
        anchors.fill: parent
        film: scene.film
    }
    WindowButtons { z: 100 }
}
