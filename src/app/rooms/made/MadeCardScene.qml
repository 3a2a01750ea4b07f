import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// A made item's card alone, centred on the window's ground, on the system's
// popover card.
Rectangle {
    id: scene
    required property var film
    required property string assetID
    width: 420
    height: 480
    color: Gate.surface.ground
    readonly property MadeView made: MadeView { film: scene.film }

    Item {
        anchors.centerIn: parent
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
}
