import QtQuick
import Korvessan
import Korvessan.Kit

// The toast of the mark just dropped: its number and time, the reminder to
// write it after, and Undo; on glass.
Item {
    id: toast
    objectName: "markToast"
    property string title
    property string time
    property string noteID
    readonly property bool hovered: hover.hovered
    // It comes in from the side unless the desktop itself asks for less
    // motion; the interface's preference only makes its moves linear.
    readonly property real entry: (Gate.motionSetting, Gate.desktopReducesMotion()) ? 0 : 8
    signal undo
    width: row.implicitWidth + 14 + 10
    height: row.implicitHeight + 20

    GlassBackground {
        anchors.fill: parent
        radius: 12
    }
    HoverHandler { id: hover }

    Row {
        id: row
        x: 14
        y: 10
        spacing: 12
        PinMark {
            anchors.verticalCenter: parent.verticalCenter
            size: 10
            color: Gate.voice.director
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            Row {
                GateText {
                    id: markTitle
                    objectName: "markToastTitle"
                    textFormat: Text.PlainText
                    text: toast.title
                    font: Gate.font.body
                    color: Gate.text.primary
                }
                // One line with the title: on its baseline.
                GateText {
                    objectName: "markToastTime"
                    anchors.baseline: markTitle.baseline
                    textFormat: Text.PlainText
                    text: toast.time
                    font: Gate.font.timecode
                    color: Gate.text.primary
                }
            }
            GateText {
                objectName: "markToastDetail"
                textFormat: Text.PlainText
                text: "Keep watching. Write it after."
                font: Gate.font.small
                color: Gate.text.tertiary
            }
        }
        GateButton {
            objectName: "markToastUndo"
            anchors.verticalCenter: parent.verticalCenter
            kind: "ghost"
            size: "small"
            text: "Undo"
            keyHint: "Ctrl+Z"
            activeFocusOnTab: false
            Accessible.ignored: true
            onClicked: toast.undo()
        }
    }
}
