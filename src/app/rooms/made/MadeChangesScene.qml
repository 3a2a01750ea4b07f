import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// The cut room comparing an answer's options, with the card of the made
// piece behind one of them laid over the window as its popover shows it.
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
    Rectangle {
        objectName: "madeCardOver"
        z: 50
        // From the window's top left corner, clear of the notes' rows.
        x: 524
        y: 222
        width: card.width
        height: card.height
        radius: 12
        color: Gate.surface.panel
        border.width: 1
        border.color: Gate.over(Gate.line.strong, color)
        GateShadow { blur: 16; offsetY: 8; color: Qt.rgba(0, 0, 0, 0.6); cornerRadius: 12 }
        MadeProvenance {
            id: card
            made: scene.made
            assetID: scene.assetID
            showsDailies: true
        }
    }
    WindowButtons { z: 100 }
}
