import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The film window with the notes sheet in the column beside the picture, the
// place the cut room gives it.
Item {
    id: scene
    required property var film
    width: 1440
    height: 900

    FilmWindow {
        anchors.fill: parent
        film: scene.film
    }
    Rectangle {
        objectName: "notesColumn"
        x: parent.width - width
        y: 52
        width: 380
        height: parent.height - y
        color: Gate.surface.sunken
        NotesSheet {
            anchors.fill: parent
            film: scene.film
        }
        HairlineBorder {
            anchors.fill: parent
            leadingEdge: true
        }
    }
    WindowButtons { z: 100 }
}
