import QtQuick
import Korvessan
import Korvessan.Kit

// The film window as the editor's runs leave it.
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
