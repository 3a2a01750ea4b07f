import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Styles

// Asking the film's editor to make a new style. It closes once the run is
// queued; when the editor can't be started here it says so and stays.
FocusScope {
    id: popover
    objectName: "makeStylePopover"
    property var film
    signal done
    implicitWidth: 380
    width: 380
    implicitHeight: body.implicitHeight + 32
    focus: true
    Keys.onEscapePressed: popover.done()

    MakeStyleModel {
        id: ask
        film: popover.film
    }

    Column {
        id: body
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12
        GateText {
            text: "Make a style"
            textFormat: Text.PlainText
            font: Gate.font.title
            color: Gate.text.primary
        }
        GateText {
            width: parent.width
            text: "Say how your videos should look, sound and move. Name channels or videos you like and what you like about them."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Gate.font.small
            color: Gate.text.secondary
        }
        GateTextArea {
            objectName: "makeStyleRequest"
            // No submit action: Return starts a line.
            submits: false
            width: parent.width
            minHeight: 92
            placeholder: "Fast and friendly, like a good tech explainer. Bold yellow captions, a whoosh on every cut to the screen."
            text: ask.request
            onEdited: words => ask.request = words
        }
        GateCheck {
            objectName: "makeStyleFromFilm"
            visible: ask.learnLabel !== ""
            width: parent.width
            font: Gate.font.small
            text: ask.learnLabel
            on: ask.fromFilm
            onToggled: value => ask.fromFilm = value
        }
        GateText {
            objectName: "makeStyleFailed"
            visible: ask.failed
            width: parent.width
            text: "Korvessan doesn’t start the editor here. Ask your own session: “Make me a style” (the make-style skill)."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Gate.font.small
            color: Gate.state.alert
        }
        Item {
            width: parent.width
            height: Math.max(hint.height, buttons.height)
            GateText {
                id: hint
                anchors.verticalCenter: parent.verticalCenter
                text: "It goes in your styles when it’s done."
                textFormat: Text.PlainText
                font: Gate.font.caption
                color: Gate.text.tertiary
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                GateButton {
                    objectName: "makeStyleCancel"
                    kind: "normal"
                    size: "small"
                    text: "Cancel"
                    onClicked: popover.done()
                }
                GateButton {
                    objectName: "makeStyleAsk"
                    kind: "steel"
                    size: "small"
                    text: "Make it"
                    enabled: ask.canMake
                    onClicked: if (ask.make()) popover.done()
                }
            }
        }
    }
}
