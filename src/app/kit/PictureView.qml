import QtQuick
import Korvessan.Kit

// A stage's picture: black at the given width-to-height ratio, fitted inside
// the offered space, with a painted still over it, else the player's frames.
// The still wins over the player; clicks pass through to what lies below.
Item {
    id: view
    property var player: null      // a FrameMailbox, or null
    property string still: ""      // a footage art name, or "" for none
    property real aspect: 16 / 9

    readonly property real ratio: aspect > 0 && isFinite(aspect) ? aspect : 16 / 9
    readonly property real fittedWidth: Math.min(width, height * ratio)
    readonly property real fittedHeight: fittedWidth / ratio

    Rectangle {
        id: box
        objectName: "picture"
        anchors.centerIn: parent
        width: view.fittedWidth
        height: view.fittedHeight
        radius: 2
        color: Gate.surface.canvas
        ClearOfGrain.clear: true

        FootageArtView {
            objectName: "still"
            anchors.fill: parent
            visible: view.still !== ""
            art: view.still
            cornerRadius: 2
        }
        PlayerSurface {
            id: player
            objectName: "player"
            anchors.fill: parent
            visible: view.still === "" && view.player !== null
            // A mailbox has one reader: only the surface that shows takes frames.
            source: view.still === "" ? view.player : null
        }
        // The player draws square: its corners are rounded in the canvas
        // colour laid over them, with no cut copy of each frame.
        CornerMask {
            objectName: "playerCorners"
            anchors.fill: parent
            visible: player.visible
            radius: box.radius
            color: Gate.surface.canvas
        }
    }
}
