import QtQuick
import Korvessan
import Korvessan.Kit

// The question before a library item goes to the trash, over the detail
// that asks it.
Rectangle {
    id: confirm
    objectName: "libraryTrashConfirm"
    property string title
    property string message
    signal accepted
    signal cancelled
    color: Qt.rgba(0, 0, 0, 0.5)
    // The question takes the keys while it stands: Escape answers Cancel
    // before any Escape of the window's (which would leave the page), Tab
    // walks its two buttons, and nothing typed reaches the fields behind it.
    onVisibleChanged: if (visible) card.forceActiveFocus()
    Keys.onShortcutOverride: (event) => event.accepted = event.key === Qt.Key_Escape
    Keys.onEscapePressed: confirm.cancelled()
    Keys.onPressed: (event) => event.accepted = true
    MouseArea { anchors.fill: parent }

    FocusScope {
        // Tab goes to its first button even from the card itself.
        property bool tabForm: true
        anchors.fill: parent
        Rectangle {
            id: card
            anchors.centerIn: parent
            width: Math.min(300, parent.width - 24)
            height: column.implicitHeight + 32
            radius: 12
            color: Gate.surface.raised
            border.width: 1
            border.color: Gate.over(Gate.line.strong, color)
            Column {
                id: column
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 8
                GateText {
                    width: parent.width
                    text: confirm.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Gate.uiFont(13, 600)
                    color: Gate.text.primary
                }
                GateText {
                    width: parent.width
                    text: confirm.message
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Gate.font.small
                    color: Gate.text.secondary
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    GateButton {
                        objectName: "libraryTrashCancel"
                        text: "Cancel"
                        size: "small"
                        onClicked: confirm.cancelled()
                    }
                    GateButton {
                        objectName: "libraryTrashConfirmButton"
                        text: "Move to Trash"
                        kind: "danger"
                        size: "small"
                        onClicked: confirm.accepted()
                    }
                }
            }
        }
    }
}
