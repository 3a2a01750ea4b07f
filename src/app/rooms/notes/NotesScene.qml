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
        anchors.fill: parent
        film: scene.film
    }
    // The picture in the room's place, still, with the box layer over it.
    Rectangle {
        objectName: "notesStage"
        visible: scene.showsStage
        x: 0
        y: 52
        width: parent.width - 380
        height: parent.height - y
        color: Gate.surface.canvas
        Item {
            id: picture
            readonly property real fit: Math.min((parent.width - 48) / 16, (parent.height - 140) / 9)
            width: 16 * fit
            height: 9 * fit
            x: (parent.width - width) / 2
            y: 24
            FootageArtView {
                anchors.fill: parent
                art: "day"
            }
            Loader {
                anchors.fill: parent
                active: scene.showsStage
                sourceComponent: RegionLayer { film: scene.film }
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
