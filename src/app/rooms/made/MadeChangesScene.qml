import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// The cut room comparing an answer's options, with the card of the made
// piece behind one of them laid over the window on the system's popover
// card, as its popover shows it.
Item {
    id: scene
    required property var film
    required property string assetID
    width: 1440
    height: 900
    readonly property MadeView made: MadeView { film: scene.film }

    FilmWindow {
        anchors.fill: parent
        film: scene.film
    }
    Item {
        objectName: "madeCardOver"
        z: 50
        // From the window's top left corner, clear of the notes' rows.
        x: 524
        y: 222
        width: card.width
        height: card.height
        SystemPopBackground {
            objectName: "madeCardBackground"
            anchors.fill: parent
            radius: 12
        }
        MadeProvenance {
            id: card
            made: scene.made
            assetID: scene.assetID
            showsDailies: true
        }
    }
    WindowButtons { z: 100 }
}
