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
    // C circles the open take, Escape goes back to all takes.
    focus: true
    Keys.onPressed: (event) => {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)) return
        if (event.key === Qt.Key_C && viewer.room.openTakeID !== "") {
            viewer.room.toggleCircles([viewer.room.openTakeID])
            event.accepted = true
        } else if (event.key === Qt.Key_Escape) {
            viewer.room.closeTake()
            event.accepted = true
        }
    }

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
        // Room below for the shots, the playhead line and the editor's word.
        height: Math.min(parent.height - y - 112 - (shotsRow.visible ? shotsRow.implicitHeight + 46 : 0),
                         width * 9 / 16)
        art: viewer.room.openTakeArt
        cornerRadius: 8
    }
    KitIcon {
        objectName: "takeSynced"
        visible: viewer.room.openTakeSynced
        x: takePicture.x + takePicture.width - width - 12
        y: takePicture.y + 12
        symbol: "waveform"
        color: Gate.text.primary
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
    Row {
        id: transport
        objectName: "takeTransport"
        x: takePicture.x
        y: (shotsRow.visible ? shotsRow.y + shotsRow.implicitHeight : takePicture.y + takePicture.height) + 10
        spacing: 10
        KitIcon {
            objectName: "takePlayState"
            anchors.verticalCenter: parent.verticalCenter
            symbol: viewer.room.openTakePlaying ? "pause.fill" : "play.fill"
            color: Gate.text.primary
            Accessible.name: viewer.room.openTakePlaying ? "Pause" : "Play"
        }
        Text {
            objectName: "takePosition"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: viewer.room.openTakePosition
            font: Gate.font.timecode
            color: Gate.text.secondary
        }
    }
    Column {
        objectName: "takeSuggestion"
        visible: viewer.room.openTakeSuggestion.main !== undefined
        x: takePicture.x
        y: transport.y + transport.height + 12
        width: Math.min(takePicture.width, 620)
        spacing: 6
        DailiesEditorLabel { text: viewer.room.openTakeSuggestion.short ?? "" }
        DailiesSayLine {
            width: parent.width
            text: viewer.room.openTakeSuggestion.main ?? ""
            detail: viewer.room.openTakeSuggestion.more
            color: Gate.text.primary
        }
    }
}
