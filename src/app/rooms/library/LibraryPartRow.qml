import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Library

// One part of a song: play, its name, a small waveform and its length.
Item {
    id: row
    property var part: ({})
    property string song
    readonly property bool playing: LibraryModel.playing !== "" && LibraryModel.playing === part.file
    property string help: "@" + song + " " + part.label + " · " + part.file
    height: 30

    GateButton {
        id: play
        property string help: row.playing ? "Stop" : "Play the " + (row.part.label || "").toLowerCase()
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        kind: "ghost"
        size: "small"
        iconOnly: true
        icon: row.playing ? "pause.fill" : "play.fill"
        Accessible.name: (row.playing ? "Stop " : "Play ") + (row.part.label || "")
        onClicked: row.playing ? LibraryModel.stop() : LibraryModel.playFile(row.part.file)
    }
    GateText {
        id: label
        x: play.x + play.width + 8
        width: 84
        anchors.verticalCenter: parent.verticalCenter
        text: row.part.label || ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Gate.uiFont(13, 500)
        color: Gate.text.primary
    }
    LibraryWaveform {
        x: label.x + label.width + 8
        width: length.x - x - 8
        height: 16
        anchors.verticalCenter: parent.verticalCenter
        visible: row.part.levels !== undefined
        levels: row.part.levels || []
        file: row.part.file || ""
        color: Gate.text.tertiary
        playedColor: Gate.text.primary
    }
    GateText {
        id: length
        x: row.width - 4 - width
        anchors.verticalCenter: parent.verticalCenter
        objectName: "partLength"
        text: row.part.length || ""
        textFormat: Text.PlainText
        // The caption's size, its digits all one width.
        font: Gate.uiFont(11, 400, true)
        color: Gate.text.tertiary
    }
}
