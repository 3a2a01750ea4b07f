import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Library

// A built-in's or technique's sample: its poster once rendered, the moving
// sample over it while `playing`; until then its symbol and, outside sample
// mode, that it is being made. The kit's rounded clip gives the moving
// sample the poster's corners: the player's surface cuts its frames to it.
RoundedClip {
    id: preview
    objectName: "libraryPreview"
    property var entry: ({})
    property bool playing: false
    readonly property bool ready: LibraryModel.ready.indexOf(entry.id) >= 0
    implicitWidth: 240
    implicitHeight: width * 9 / 16
    radius: 6

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Gate.surface.sunken
    }
    // Scaled to fill, inside the preview's rounded corners, and, as
    // footage, without the window's grain over it.
    LibraryPoster {
        objectName: "libraryPoster"
        anchors.fill: parent
        visible: preview.ready && source !== ""
        source: preview.ready ? LibraryModel.posterURL(preview.entry.id) : ""
        radius: 6
        ClearOfGrain.clear: true
    }
    Loader {
        anchors.fill: parent
        active: preview.ready && preview.playing
        sourceComponent: LoopingVideo {
            url: LibraryModel.movieURL(preview.entry.id)
            ClearOfGrain.clear: true
        }
    }
    Column {
        anchors.centerIn: parent
        spacing: 6
        visible: !preview.ready
        LibraryIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: preview.entry.icon || ""
            size: 30
        }
        GateText {
            objectName: "makingPreview"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !LibraryModel.preview
            text: "Making its preview"
            textFormat: Text.PlainText
            font: Gate.font.caption
            color: Gate.text.disabled
        }
    }
}
