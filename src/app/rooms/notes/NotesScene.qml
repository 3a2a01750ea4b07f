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

    // Scenes whose subject is on the picture: the stage in the room's place.
    property bool showsStage: false

    FilmWindow {
        id: filmWindow
        anchors.fill: parent
        film: scene.film
    }
    Loader {
        objectName: "notesStage"
        active: scene.showsStage
        x: 0
        y: 52
        width: parent.width - 380
        height: parent.height - y
        sourceComponent: FilmStage {
            view: filmWindow.view
            overlay: Component {
                RegionLayer {
                    film: scene.film
                }
            }
        }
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
