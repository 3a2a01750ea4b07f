import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Onboarding

// A take played over the logging page: the page dimmed behind, the picture
// in a panel with the file's name. Escape or Space closes it; a click on the
// dimmed page too, and a click on the picture pauses or plays.
FocusScope {
    id: panel
    objectName: "takePreview"
    property string path: ""
    property string name: ""
    readonly property bool open: path !== ""
    readonly property alias playing: player.playing
    signal closed
    visible: open
    onOpenChanged: if (open) forceActiveFocus()

    TakePreviewPlayer {
        id: player
        path: panel.path
    }
    Keys.onEscapePressed: panel.closed()
    Keys.onSpacePressed: panel.closed()

    Rectangle {
        anchors.fill: parent
        color: Gate.surface.ground
        opacity: 0.82
        MouseArea {
            anchors.fill: parent
            onClicked: panel.closed()
        }
    }
    Rectangle {
        id: card
        objectName: "takePreviewCard"
        anchors.centerIn: parent
        width: Math.min(parent.width - 96, 880)
        height: title.height + 28 + picture.height + 16
        radius: 10
        color: Gate.surface.panel
        border.color: Gate.over(Gate.line.strong, color)
        border.width: 1
        GateText {
            id: title
            objectName: "takePreviewName"
            x: 16
            y: 14
            width: card.width - 32 - hint.width - 12
            text: panel.name
            textFormat: Text.PlainText
            font: Gate.uiFont(13, 500)
            color: Gate.text.primary
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        GateText {
            id: hint
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.baseline: title.baseline
            text: "Space or Esc to close"
            textFormat: Text.PlainText
            font: Gate.font.small
            color: Gate.text.tertiary
        }
        RoundedClip {
            id: picture
            objectName: "takePreviewPicture"
            x: 16
            y: title.y + title.height + 14
            width: card.width - 32
            height: Math.min(width * 9 / 16, panel.height - 160)
            radius: 4
            ClippedFill {
                anchors.fill: parent
                color: "black"
            }
            PlayerSurface {
                objectName: "takePreviewSurface"
                anchors.fill: parent
                source: player.surface
            }
            GateText {
                anchors.centerIn: parent
                width: parent.width - 48
                visible: player.problem !== ""
                text: player.problem
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                font: Gate.font.small
                color: Gate.text.secondary
            }
            MouseArea {
                anchors.fill: parent
                onClicked: player.toggle()
            }
        }
    }
}
