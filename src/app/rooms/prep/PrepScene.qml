import QtQuick
import Korvessan
import Korvessan.Kit

// The film window as the prep scenes show it, with the page's frozen state.
Item {
    id: scene
    required property var film
    property var preview: null
    width: 1440
    height: 900

    FilmWindow {
        anchors.fill: parent
        film: scene.film
        prepPreview: scene.preview
    }
    WindowButtons { z: 100 }
}
