import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Dailies
import Korvessan.Index

// One take at full size: its label, the way back to all takes, and its picture.
Item {
    id: viewer
    objectName: "dailiesTakeViewer"
    required property var film
    required property DailiesRoomView room

    GateButton {
        id: back
        objectName: "allTakes"
        x: 20
        y: 16
        kind: "ghost"
        size: "small"
        icon: "chevron.left"
        text: "All takes"
        onClicked: viewer.room.closeTake()
    }
    Text {
        objectName: "takeViewerLabel"
        anchors.left: back.right
        anchors.leftMargin: 12
        anchors.verticalCenter: back.verticalCenter
        textFormat: Text.PlainText
        text: viewer.room.openTakeLabel
        font.family: Gate.font.bodyMedium.family
        font.pointSize: Gate.font.bodyMedium.pointSize
        color: Gate.text.primary
    }
    FootageArtView {
        id: takePicture
        objectName: "takePicture"
        x: 20
        y: back.y + back.height + 16
        width: parent.width - 40
        height: Math.min(parent.height - y - 20 - (shotsRow.visible ? shotsRow.implicitHeight + 46 : 0), width * 9 / 16)
        art: viewer.room.openTakeArt
        cornerRadius: 8
    }
    // What the indexer found in the take, under its picture.
    DailiesIndexLane {
        visible: shotsRow.visible
        x: takePicture.x
        y: takePicture.y + takePicture.height + 4
        width: takePicture.width
        height: 34
        shots: shotsRow.shots
    }
    DailiesShotsRow {
        id: shotsRow
        visible: shots.shows
        y: takePicture.y + takePicture.height + 46
        width: parent.width
        film: viewer.film
        preview: viewer.room.preview
        position: viewer.room.preview.takePosition ?? 0
        onSeek: time => { if (!shots.previewFilm) position = time }
    }
}
