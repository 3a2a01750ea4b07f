import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// A made item's card alone, centred on the window's ground, on the popover's
// own surface.
Rectangle {
    id: scene
    required property var film
    required property string assetID
    width: 420
    height: 480
    color: Gate.surface.ground
    readonly property MadeView made: MadeView { film: scene.film }

    Rectangle {
        anchors.centerIn: parent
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
}
