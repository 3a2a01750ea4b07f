import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Library

// Giving the editor a video to learn a technique from: a link or a file, what
// to take from it; "Learn" starts it and closes the sheet at once.
Rectangle {
    id: sheet
    // Taken down and fading, it takes no key.
    property bool leaving: false
    objectName: "learnTechniqueSheet"
    property var film: null
    width: 520
    // The body's padding above it counts: the sheet is as tall as both parts.
    implicitHeight: body.y + body.implicitHeight + foot.height
    height: implicitHeight
    color: Gate.surface.ground
    focus: true
    Keys.onEscapePressed: learning.cancel()
    // Wherever the keys are in the sheet, the request's field included.
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: !sheet.leaving && learning.ready
        onActivated: learning.learn()
    }

    LearnTechnique {
        id: learning
        objectName: "learnModel"
        film: sheet.film
    }

    component Label: GateText {
        textFormat: Text.PlainText
        font: Gate.uiFont(12.5, 600)
        color: Gate.text.primary
    }

    Column {
        id: body
        objectName: "learnBody"
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 14
        bottomPadding: 20
        GateText {
            objectName: "learnTitle"
            text: "Learn a technique"
            textFormat: Text.PlainText
            font: Gate.font.title
            color: Gate.text.primary
        }
        GateText {
            width: parent.width
            text: "Give the editor a video that teaches a transition, an effect or a move, in any editing app. It learns how it’s done, rebuilds it in Korvessan, and keeps it in your techniques for every film."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.font.small
            color: Gate.text.secondary
        }
        Column {
            width: parent.width
            spacing: 6
            Label { text: "The video" }
            Row {
                width: parent.width
                spacing: 8
                Rectangle {
                    visible: learning.fileName === ""
                    width: parent.width - choose.width - 8
                    height: 28
                    radius: 8
                    color: Gate.surface.sunken
                    border.width: 1
                    border.color: Gate.over(Gate.line.strong, color)
                    TextInput {
                        id: link
                        objectName: "learnLink"
                        x: 10
                        width: parent.width - 20
                        anchors.verticalCenter: parent.verticalCenter
                        clip: true
                        font: Gate.font.body
                        color: Gate.text.primary
                        text: learning.link
                        onTextEdited: learning.link = text
                        Accessible.name: "Link"
                    }
                    GateText {
                        x: 10
                        width: parent.width - 20
                        anchors.verticalCenter: parent.verticalCenter
                        visible: link.text === ""
                        text: "https://www.youtube.com/watch?v=…"
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Gate.font.body
                        color: Gate.text.disabled
                        Accessible.ignored: true
                    }
                }
                GateButton {
                    id: choose
                    visible: learning.fileName === ""
                    text: "Choose File…"
                    onClicked: chooser.open()
                }
                Rectangle {
                    objectName: "learnFileField"
                    visible: learning.fileName !== ""
                    width: parent.width - remove.width - 8
                    height: 28
                    radius: 8
                    color: Gate.surface.sunken
                    border.width: 1
                    border.color: Gate.over(Gate.line.strong, color)
                    Row {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        // The label's symbol takes the label's own size.
                        KitIcon {
                            id: fileIcon
                            objectName: "learnFileIcon"
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "film"
                            pixels: 12.5
                            color: Gate.text.primary
                        }
                        GateText {
                            objectName: "learnFileName"
                            // Up to the field's 10 at its trailing edge.
                            width: Math.max(0, parent.parent.width - 20 - fileIcon.width - parent.spacing)
                            text: learning.fileName
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            font: Gate.uiFont(12.5, 400)
                            color: Gate.text.primary
                        }
                    }
                }
                GateButton {
                    id: remove
                    visible: learning.fileName !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Remove"
                    kind: "ghost"
                    size: "small"
                    onClicked: learning.file = ""
                }
            }
        }
        Column {
            width: parent.width
            spacing: 6
            Label {
                objectName: "learnAskLabel"
                text: "What to take from it"
            }
            GateTextArea {
                objectName: "learnAsk"
                // No submit action: Return starts a line, Ctrl+Return is the sheet's.
                submits: false
                width: parent.width
                minHeight: 64
                placeholder: "The grid transition it opens with, and the clicks under it."
                text: learning.ask
                onEdited: words => learning.ask = words
            }
        }
        GateText {
            width: parent.width
            text: learning.fileName === ""
                ? "Korvessan downloads the video to learn from it, and removes it once the technique is saved. Nothing from it goes into your films."
                : "Korvessan reads it where it is; nothing is copied, and nothing from it goes into your films."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.font.caption
            color: Gate.text.tertiary
        }
    }
    Item {
        id: foot
        objectName: "learnFoot"
        y: body.y + body.implicitHeight
        width: parent.width
        // 14 above and under the buttons.
        height: footRow.height + 2 * 14
        SystemHairline { objectName: "learnFootLine" }
        Row {
            id: footRow
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            GateButton {
                objectName: "learnCancel"
                text: "Cancel"
                onClicked: learning.cancel()
            }
            GateButton {
                objectName: "learnStart"
                readonly property bool disabled: !enabled
                text: "Learn"
                kind: "steel"
                enabled: learning.ready
                onClicked: learning.learn()
            }
        }
    }
    FilePanel {
        id: chooser
        title: "Choose a video to learn from"
        acceptLabel: "Choose"
        mode: "openFile"
        kind: "video"
        nameFilters: ["Videos (*.mov *.mp4 *.m4v *.mkv *.webm *.avi *.mxf *.mpg *.mpeg *.ts *.mts *.m2ts *.3gp *.ogv *.wmv *.flv)"]
        onAccepted: learning.file = selectedFile
    }
}
