import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit

// The words of a motion graphic, one field a slot, the director's to change
// without asking the editor. Return sends, Escape closes; what is typed lives
// in the graphics model, cut there to each slot's length.
FocusScope {
    id: popover
    objectName: "wordsPopover"
    required property var words
    width: 300
    implicitWidth: 300
    implicitHeight: column.implicitHeight
    height: implicitHeight
    Accessible.role: Accessible.Dialog
    Accessible.name: popover.words.popoverName

    Keys.onEscapePressed: popover.words.cancelWords()
    Keys.onReturnPressed: (event) => {
        if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
        popover.words.changeWords()
    }
    Keys.onEnterPressed: popover.words.changeWords()

    Rectangle {
        id: panel
        anchors.fill: parent
        radius: 12
        color: Gate.surface.panel
        border.width: 1
        border.color: Gate.line.strong
        GateShadow { blur: 30; offsetY: 24; color: Qt.rgba(0, 0, 0, 0.9); cornerRadius: 12 }
        Rectangle {
            x: 12
            y: 1
            width: parent.width - 24
            height: 1
            color: Qt.rgba(1, 1, 1, 0.06)
        }
    }
    Column {
        id: column
        width: parent.width
        Column {
            width: parent.width
            leftPadding: 16
            rightPadding: 16
            topPadding: 14
            bottomPadding: 14
            spacing: 10
            SectionLabel { text: "Words" }
            Repeater {
                // By count, so typing (which changes the values) keeps each
                // field, its focus and its caret.
                model: popover.words.fields.length
                delegate: Column {
                    id: field
                    required property int index
                    readonly property var modelData: popover.words.fields[index] || ({})
                    objectName: "wordField"
                    width: 300 - 32
                    spacing: 6
                    GateText {
                        text: field.modelData.label
                        textFormat: Text.PlainText
                        font: Gate.uiFont(11.5, 400)
                        color: Gate.text.tertiary
                    }
                    Item {
                        width: parent.width
                        height: Math.max(28, input.implicitHeight + 12)
                        GateFieldBackground {
                            anchors.fill: parent
                            focused: input.activeFocus || (popover.words.isPreview && field.index === 0)
                        }
                        TextEdit {
                            id: input
                            objectName: "wordInput"
                            x: 10
                            y: 6
                            width: parent.width - 20
                            text: field.modelData.value
                            textFormat: TextEdit.PlainText
                            wrapMode: field.modelData.multiline ? TextEdit.Wrap : TextEdit.NoWrap
                            clip: true
                            font: Gate.font.body
                            color: Gate.text.primary
                            selectByMouse: true
                            Accessible.role: Accessible.EditableText
                            Accessible.name: field.modelData.label
                            focus: field.index === 0
                            // Every keystroke goes to the model, which may cut it;
                            // the caret stays at the end of what was kept.
                            onTextChanged: {
                                if (text === field.modelData.value) return
                                popover.words.type(field.modelData.key, text)
                                if (text !== field.modelData.value) {
                                    text = Qt.binding(() => field.modelData.value)
                                    cursorPosition = length
                                }
                            }
                            onActiveFocusChanged: if (activeFocus) Qt.callLater(() => { input.cursorPosition = input.length })
                            Keys.onReturnPressed: (event) => input.send(event)
                            // The keypad's Enter is the default action too, never a line break.
                            Keys.onEnterPressed: (event) => input.send(event)
                            function send(event) {
                                if (field.modelData.multiline && (event.modifiers & Qt.ShiftModifier)) {
                                    event.accepted = false
                                    return
                                }
                                popover.words.changeWords()
                            }
                            Keys.onEscapePressed: popover.words.cancelWords()
                            Keys.onTabPressed: (event) => { event.accepted = false; nextItemInFocusChain().forceActiveFocus() }
                            Component.onCompleted: if (focus) cursorPosition = length
                        }
                    }
                    GateText {
                        objectName: "wordCounter"
                        visible: field.modelData.max > 0
                        width: parent.width
                        horizontalAlignment: Text.AlignRight
                        text: field.modelData.counter
                        textFormat: Text.PlainText
                        font: Gate.font.mono
                        color: Gate.text.disabled
                        Accessible.role: Accessible.StaticText
                        Accessible.name: field.modelData.counterName
                    }
                }
            }
            GateText {
                objectName: "wordsHint"
                width: 150
                text: "The editor won’t change these unless a note asks."
                wrapMode: Text.Wrap
                font: Gate.uiFont(11.5, 400)
                lineSpacing: 2
                color: Gate.text.tertiary
            }
        }
        Hairline { width: parent.width }
        // A spacer, then Cancel and Change Words: Tab meets them in the order
        // they are read.
        Item {
            width: parent.width
            height: buttons.height
            Row {
                id: buttons
                anchors.right: parent.right
                rightPadding: 16
                topPadding: 14
                bottomPadding: 14
                spacing: 8
                GateButton {
                    objectName: "cancelWordsButton"
                    text: "Cancel"
                    onClicked: popover.words.cancelWords()
                }
                GateButton {
                    objectName: "changeWordsButton"
                    kind: "steel"
                    text: "Change Words"
                    onClicked: popover.words.changeWords()
                }
            }
        }
    }
}
