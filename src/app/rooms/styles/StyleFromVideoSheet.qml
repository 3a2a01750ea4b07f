import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Styles

// Making a style from videos the director admires: up to three links or
// files and what they like about them. "Make Style" hands them to the film,
// which fetches and studies them, and the sheet closes at once.
FocusScope {
    id: sheet
    // Taken down and fading, it takes no key.
    property bool leaving: false
    objectName: "styleFromVideoSheet"
    property var film
    // The presenter's starting row (a link, a file path, or nothing) and ask.
    property string startPath: ""
    property string startAsk: ""
    signal done
    implicitWidth: 540
    width: 540
    implicitHeight: content.implicitHeight + 40 + foot.height
    focus: true

    StyleFromVideoModel {
        id: videos
        film: sheet.film
        Component.onCompleted: if (sheet.startPath !== "" || sheet.startAsk !== "")
                                   startWith(sheet.startPath, sheet.startAsk)
    }

    function make() {
        if (videos.make()) sheet.done();
    }

    Keys.onEscapePressed: sheet.done()
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: !sheet.leaving && videos.canMake
        onActivated: sheet.make()
    }
    // With the keys in a field of the sheet its Ctrl+Return is its own: a
    // Shortcut of the sheet under it (the brief's) on the same keys would
    // leave both unrun. A button or a menu holding the keys takes Return
    // itself, so there the Shortcut answers.
    function makesKey(event) {
        return (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
               && (event.modifiers & ~Qt.KeypadModifier) === Qt.ControlModifier;
    }
    Keys.onShortcutOverride: event => {
        const keys = sheet.Window.activeFocusItem;
        event.accepted = makesKey(event) && !(keys && keys.tabStop === true);
    }
    Keys.onPressed: event => {
        if (!makesKey(event)) return;
        event.accepted = true;
        if (videos.canMake && !sheet.leaving) sheet.make();
    }

    Rectangle { anchors.fill: parent; color: Gate.surface.ground }

    Column {
        id: content
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 14
        GateText {
            text: "Make a style from a video"
            textFormat: Text.PlainText
            font: Gate.font.title
            color: Gate.text.primary
        }
        GateText {
            width: parent.width
            text: "Give the editor a video you’d like yours to feel like. Korvessan measures how it’s cut, framed, captioned and mixed; the editor turns that into a style you can use on every film like it. Two or three videos by the same person make a truer style."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Gate.font.small
            color: Gate.text.secondary
        }
        Column {
            width: parent.width
            spacing: 6
            GateText {
                objectName: "videosLabel"
                text: videos.videosLabel
                textFormat: Text.PlainText
                font: Gate.uiFont(12.5, 600)
                color: Gate.text.primary
            }
            Repeater {
                model: videos.rows
                Row {
                    id: row
                    objectName: "videoRow"
                    required property var modelData
                    width: content.width
                    spacing: 8
                    readonly property real buttonsWidth: (chooseButton.visible ? chooseButton.width + 8 : 0)
                                                         + (removeButton.visible ? removeButton.width + 8 : 0)
                    Item {
                        objectName: row.modelData.isFile ? "fileRow" : "linkRow"
                        width: row.width - row.buttonsWidth
                        height: 28
                        anchors.verticalCenter: parent.verticalCenter
                        GateFieldBackground { anchors.fill: parent; focused: false }
                        Row {
                            id: fileLabel
                            visible: row.modelData.isFile
                            x: 10
                            width: parent.width - 20
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            // The label's symbol takes the label's own size.
                            KitIcon {
                                id: fileIcon
                                objectName: "fileIcon"
                                anchors.verticalCenter: parent.verticalCenter
                                symbol: "film"
                                pixels: 12.5
                                color: Gate.text.primary
                            }
                            GateText {
                                objectName: "fileName"
                                anchors.verticalCenter: parent.verticalCenter
                                // Up to the field's 10 inset, past the symbol and its gap.
                                width: parent.width - fileIcon.width - fileLabel.spacing
                                text: row.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideMiddle
                                font: Gate.uiFont(12.5, 400)
                                color: Gate.text.primary
                            }
                        }
                        GateText {
                            visible: !row.modelData.isFile && linkInput.text === ""
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            text: "https://www.youtube.com/watch?v=…"
                            textFormat: Text.PlainText
                            font: Gate.font.body
                            color: Gate.text.disabled
                            Accessible.ignored: true
                        }
                        TextInput {
                            id: linkInput
                            objectName: "linkInput"
                            visible: !row.modelData.isFile
                            x: 10
                            width: parent.width - 20
                            anchors.verticalCenter: parent.verticalCenter
                            clip: true
                            text: row.modelData.link
                            font: Gate.font.body
                            color: Gate.text.primary
                            selectionColor: Gate.surface.hover
                            onTextEdited: videos.setLink(row.modelData.id, text)
                            Accessible.role: Accessible.EditableText
                            Accessible.name: "Link to a video"
                        }
                    }
                    GateButton {
                        id: chooseButton
                        objectName: "chooseFile"
                        visible: !row.modelData.isFile
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "normal"
                        text: "Choose File…"
                        onClicked: {
                            chooser.rowID = row.modelData.id;
                            chooser.open();
                        }
                    }
                    GateButton {
                        id: removeButton
                        objectName: "removeVideo"
                        visible: row.modelData.removable
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "ghost"
                        size: "small"
                        icon: "xmark"
                        iconOnly: true
                        readonly property string help: "Remove"
                        Accessible.name: "Remove"
                        onClicked: videos.remove(row.modelData.id)
                    }
                }
            }
            GateButton {
                objectName: "addVideo"
                visible: videos.canAdd
                kind: "ghost"
                size: "small"
                icon: "plus"
                text: "Add Another Video"
                onClicked: videos.add()
            }
        }
        Column {
            width: parent.width
            spacing: 6
            GateText {
                text: "What you like about it"
                textFormat: Text.PlainText
                font: Gate.uiFont(12.5, 600)
                color: Gate.text.primary
            }
            GateTextArea {
                objectName: "askField"
                // No submit action: Return starts a line, Ctrl+Return is the sheet's.
                submits: false
                width: parent.width
                minHeight: 64
                placeholder: "How fast it moves, the yellow captions three words at a time, the punch-in on every joke."
                text: videos.ask
                onEdited: words => videos.ask = words
            }
        }
        GateText {
            width: parent.width
            text: "Videos from links are downloaded to study them, with yt-dlp: Korvessan gets it the first time and keeps it up to date. Everything fetched is removed once the style is saved; the style keeps the link, what was measured and a few stills."
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Gate.font.caption
            color: Gate.text.tertiary
        }
    }

    Item {
        id: foot
        y: content.y + content.height + 20
        width: parent.width
        height: Math.max(cancelButton.height, makeButton.height) + 28
        SystemHairline { objectName: "styleFromVideoFootLine"; width: parent.width }
        Row {
            x: parent.width - 20 - width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            GateButton {
                id: cancelButton
                objectName: "cancel"
                kind: "normal"
                text: "Cancel"
                onClicked: sheet.done()
            }
            GateButton {
                id: makeButton
                objectName: "makeStyle"
                kind: "steel"
                text: "Make Style"
                enabled: videos.canMake
                onClicked: sheet.make()
            }
        }
    }

    FilePanel {
        id: chooser
        property string rowID: ""
        title: "Choose a video to learn from"
        acceptLabel: "Choose"
        mode: "openFile"
        kind: "video"
        nameFilters: ["Videos (*.mov *.mp4 *.m4v *.mkv *.webm *.avi *.mxf *.mpg *.mpeg *.ts *.mts *.m2ts *.3gp *.ogv *.wmv *.flv)"]
        onAccepted: videos.setFile(rowID, selectedFile)
    }
}
