import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Library

// A sound's or image's tile: the picture, or the waveform of its levels with
// a play button; until it is measured its symbol and, outside sample mode,
// "Listening".
Item {
    id: tile
    property var entry: ({})
    property bool large: false
    readonly property bool image: entry.image === true
    readonly property bool playing: LibraryModel.playing !== "" && LibraryModel.playing === entry.file
    readonly property var levels: entry.levels || null
    implicitWidth: 240
    implicitHeight: width * 9 / 16
    clip: true

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Gate.surface.sunken
    }
    Image {
        id: picture
        anchors.fill: parent
        anchors.margins: tile.large ? 18 : 12
        visible: tile.image && status === Image.Ready
        source: tile.image ? LibraryModel.imageURL(tile.entry.id) : ""
        fillMode: Image.PreserveAspectFit
        // A picture, like footage, shows without the window's grain over it.
        ClearOfGrain.clear: true
    }
    LibraryWaveform {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: tile.large ? 26 : 20
        anchors.bottomMargin: tile.large ? 26 : 20
        visible: !tile.image && tile.levels !== null
        levels: tile.levels || []
        file: tile.entry.file || ""
        color: Gate.text.tertiary
        playedColor: Gate.text.primary
    }
    Column {
        anchors.centerIn: parent
        spacing: 6
        visible: tile.image ? !picture.visible : tile.levels === null
        LibraryIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: tile.image ? "photo" : tile.entry.kind === "music" ? "music.note" : "waveform"
            size: 30
        }
        GateText {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !tile.image && !LibraryModel.preview
            text: "Listening"
            textFormat: Text.PlainText
            font: Gate.font.caption
            color: Gate.text.disabled
        }
    }
    GateButton {
        property string help: tile.playing ? "Stop" : "Play"
        visible: !tile.image
        x: 8
        y: tile.height - height - 8
        kind: "normal"
        size: "small"
        iconOnly: true
        icon: tile.playing ? "pause.fill" : "play.fill"
        Accessible.name: (tile.playing ? "Stop " : "Play ") + (tile.entry.itemName || "")
        onClicked: tile.playing ? LibraryModel.stop() : LibraryModel.playFile(tile.entry.file)
    }
}
