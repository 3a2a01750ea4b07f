import QtQuick
import Korvessan
import Korvessan.Kit

// What stands for a planned shot, as the page chose it: its first take, a
// sound tile, a drop target or its board.
Item {
    id: picture
    // {shows: "take" | "sound" | "drop" | "board", assetID, thumbnail, art, board, move}
    property var choice: ({})
    property string label: ""
    readonly property string shows: choice.shows || "board"

    Thumbnail {
        anchors.fill: parent
        visible: picture.shows === "take"
        path: picture.choice.thumbnail || ""
        art: picture.choice.art || "dusk"
        cornerRadius: 4
    }
    Rectangle {
        anchors.fill: parent
        visible: picture.shows === "take" || picture.shows === "sound"
        radius: 4
        color: picture.shows === "sound" ? Gate.surface.sunken : "transparent"
        border.width: 1
        border.color: Gate.over(Gate.line.subtle, color)
        KitIcon {
            anchors.centerIn: parent
            visible: picture.shows === "sound"
            symbol: "waveform"
            pixels: 16
            color: Gate.text.tertiary
        }
    }
    Canvas {
        id: drop
        anchors.fill: parent
        visible: picture.shows === "drop"
        onPaint: {
            const g = getContext("2d");
            g.reset();
            g.setLineDash([3, 3]);
            g.lineWidth = 1;
            g.strokeStyle = Gate.line.strong;
            g.beginPath();
            g.roundedRect(0.5, 0.5, width - 1, height - 1, 4, 4);
            g.stroke();
        }
        GateText {
            anchors.centerIn: parent
            text: "Drop here"
            textFormat: Text.PlainText
            font: Gate.uiFont(10, 400)
            color: Gate.text.disabled
        }
    }
    BoardView {
        anchors.fill: parent
        visible: picture.shows === "board"
        kind: picture.choice.board || "empty"
        move: picture.choice.move || ""
        label: picture.label
    }
}
