import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Dailies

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
        id: picture
        objectName: "takePicture"
        x: 20
        y: back.y + back.height + 16
        width: parent.width - 40
        height: Math.min(parent.height - y - 90, width * 9 / 16)
        art: viewer.room.openTakeArt
        cornerRadius: 8
    }
    KitIcon {
        objectName: "takeSynced"
        visible: viewer.room.openTakeSynced
        x: picture.x + picture.width - width - 12
        y: picture.y + 12
        symbol: "waveform"
        color: Gate.text.primary
    }
    Row {
        id: transport
        objectName: "takeTransport"
        x: picture.x
        y: picture.y + picture.height + 10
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
        x: picture.x
        y: transport.y + transport.height + 12
        width: Math.min(picture.width, 620)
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
