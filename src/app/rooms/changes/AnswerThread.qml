import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Changes

// The conversation on one answered note: the note, the editor's answers and
// both sides' replies in time order; quick replies while nothing is typed,
// the reply field on the note's draft and the foot that cancels or sends.
Rectangle {
    id: thread
    objectName: "answerThread"
    required property var film
    required property string noteID
    property real inset: 14
    property bool focused: false

    readonly property ThreadView model: ThreadView {
        film: thread.film
        noteID: thread.noteID
    }

    color: Gate.surface.panel
    implicitHeight: column.implicitHeight + 4 + 14
    focus: true
    Keys.onEscapePressed: thread.model.cancelReply()

    // Ctrl+Return sends this note's reply while the thread shows.
    ReplySendKey {
        objectName: "replySendKey"
        film: thread.film
        noteID: thread.noteID
        active: thread.visible
        window: thread.Window.window
    }

    // The field takes focus once the thread has settled in.
    Timer {
        objectName: "focusTimer"
        interval: 360
        running: true
        onTriggered: thread.focused = true
    }

    Column {
        id: column
        x: thread.inset
        y: 4
        width: thread.width - thread.inset - 14
        spacing: 12

        Column {
            objectName: "threadMessages"
            width: parent.width
            spacing: 12
            Accessible.role: Accessible.List
            Accessible.name: "Conversation on note " + thread.model.number
            Repeater {
                model: thread.model.messages
                delegate: Row {
                    id: message
                    required property var modelData
                    objectName: "threadMessage"
                    width: parent.width
                    spacing: 9
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.who + ", " + modelData.text
                    // The mark's 14-point frame, 2 points down from the row's top.
                    Item {
                        objectName: "messageMark"
                        y: 2
                        width: 14
                        height: 14
                        GemMark {
                            objectName: "messageGem"
                            visible: message.modelData.editor
                            anchors.centerIn: parent
                            size: 7
                        }
                        PinMark {
                            objectName: "messagePin"
                            visible: !message.modelData.editor
                            anchors.centerIn: parent
                            size: 10
                            color: message.modelData.outside ? Gate.text.secondary : Gate.voice.director
                        }
                    }
                    Column {
                        width: parent.width - 14 - 9
                        spacing: 2
                        GateText {
                            objectName: "messageWho"
                            height: Math.max(16, implicitHeight)
                            text: message.modelData.who
                            textFormat: Text.PlainText
                            font: Gate.font.caption
                            color: Gate.text.disabled
                        }
                        MentionText {
                            objectName: "messageText"
                            width: parent.width
                            text: message.modelData.text
                            footage: thread.model.footage
                            lineSpacing: 2.7
                            font: Gate.uiFont(12.5, Font.Normal)
                            color: Gate.text.primary
                        }
                    }
                }
            }
        }

        FlowLayout {
            objectName: "quickReplies"
            visible: thread.model.showsQuickReplies
            width: parent.width
            spacing: 6
            lineSpacing: 6
            Repeater {
                model: thread.model.quickReplies
                delegate: Item {
                    id: quick
                    required property var modelData
                    objectName: "quickReply"
                    readonly property string help: modelData.help
                    readonly property real radius: chip.radius
                    implicitWidth: chip.implicitWidth
                    implicitHeight: chip.implicitHeight
                    // A button: Tab stops on it, Space or Return inserts the reply.
                    readonly property bool tabStop: true
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.chip
                    Accessible.description: modelData.help
                    Accessible.onPressAction: insert()
                    Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) quick.insert(); }
                    Keys.onReturnPressed: quick.insert()
                    Keys.onEnterPressed: quick.insert()
                    function insert() {
                        thread.model.draft = quick.modelData.inserts
                        thread.focused = false
                        thread.focused = true
                    }
                    FocusRing {}
                    Chip {
                        id: chip
                        text: quick.modelData.chip
                        style: "plain"
                    }
                    MouseArea {
                        id: quickArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: quick.insert()
                    }
                }
            }
        }

        GateTextArea {
            objectName: "replyField"
            // No submit action: Return starts a line, Ctrl+Return sends.
            submits: false
            width: parent.width
            minHeight: 64
            text: thread.model.draft
            placeholder: "What’s not right yet?"
            focused: thread.focused
            onFocusEdited: (hasFocus) => thread.focused = hasFocus
            onEdited: (text) => thread.model.draft = text
            Accessible.name: "Reply to the editor about note " + thread.model.number
            Keys.onEscapePressed: thread.model.cancelReply()
        }

        Item {
            objectName: "threadFoot"
            width: parent.width
            height: Math.max(footNote.implicitHeight, footButtons.implicitHeight)
            GateText {
                id: footNote
                anchors.verticalCenter: parent.verticalCenter
                // At least 8 points of space between it and Cancel, with the
                // row's 8 on either side of that space.
                width: Math.max(0, parent.width - footButtons.width - 24)
                text: "Goes into your next turnover"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Gate.font.small
                color: Gate.text.tertiary
            }
            Row {
                id: footButtons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                GateButton {
                    objectName: "cancelReply"
                    kind: "ghost"
                    text: "Cancel"
                    onClicked: thread.model.cancelReply()
                }
                GateButton {
                    objectName: "reopenButton"
                    readonly property string help: "Reopen note " + thread.model.number + " (Ctrl+↩)"
                    text: "Reopen " + thread.model.number
                    keyHint: "Ctrl+↩"
                    enabled: thread.model.canSend
                    onClicked: thread.model.sendReply()
                }
            }
        }
    }

    Hairline {
        anchors.bottom: parent.bottom
        width: parent.width
    }

    // A right click anywhere on the thread offers the answer's menu.
    MouseArea {
        objectName: "answerMenuArea"
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: mouse => answerMenu.show(Qt.point(mouse.x, mouse.y))
    }
    AnswerMenu {
        id: answerMenu
        anchor: thread
        film: thread.film
        noteID: thread.noteID
    }
}
