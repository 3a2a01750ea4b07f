import QtQuick
import Korvessan
import QtQuick.Controls
import Korvessan.Kit
import Korvessan.Pieces

// A sound's or image's detail: the item large, its name (Return renames),
// its kind, what was measured, when to use it and where it is from (saved as
// they change), the song it is a part of, how a note names it, and the files.
Item {
    id: detail
    property string entryID
    signal chose(string id)
    // Read again whenever the cards change, so a change made here shows.
    property int cardsRevision: 0
    readonly property var card: { cardsRevision; return LibraryModel.detail(entryID); }
    Connections {
        target: LibraryModel
        function onEntriesChanged() { detail.cardsRevision++; }
    }
    readonly property bool image: card.image === true
    property string shownFile
    property bool trashing: false

    function fill() {
        nameField.text = card.itemName || ""
        // A name longer than its line shows from its start.
        nameField.cursorPosition = 0
        note.text = card.note || ""
        source.text = card.source || ""
        songField.text = ""
        partField.text = ""
        shownFile = card.file || ""
    }
    function join() {
        const song = songField.text.replace(/^[ \t]+|[ \t]+$/g, "")
        const part = partField.text.replace(/^[ \t]+|[ \t]+$/g, "")
        if (song === "" || part === "") return
        const id = LibraryModel.joinCard(entryID, songField.text, partField.text)
        if (id !== "") detail.chose(id)
    }
    Component.onCompleted: fill()
    onCardChanged: if ((card.file || "") !== shownFile) fill()

    component Field: Column {
        property string label
        spacing: 6
        GateText {
            text: parent.label
            textFormat: Text.PlainText
            font: Gate.uiFont(12, 600)
            color: Gate.text.primary
        }
    }
    // On the kit's field background, drawn neither focused nor in error.
    component LineField: Item {
        id: lineField
        property alias text: input.text
        property string placeholder
        property string accessibleName
        signal accepted
        height: 28
        GateFieldBackground {
            objectName: "lineFieldBackground"
            anchors.fill: parent
            focused: false
            error: false
        }
        TextInput {
            id: input
            x: 11
            width: parent.width - 22
            anchors.verticalCenter: parent.verticalCenter
            clip: true
            font: Gate.font.body
            color: Gate.text.primary
            Accessible.name: lineField.accessibleName
            onAccepted: lineField.accepted()
        }
        GateText {
            x: 11
            anchors.verticalCenter: parent.verticalCenter
            visible: input.text === ""
            text: lineField.placeholder
            textFormat: Text.PlainText
            font: Gate.font.body
            color: Gate.text.disabled
            Accessible.ignored: true
        }
    }

    KitScrollView {
        objectName: "libraryItemScroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 36
        Column {
            id: column
            x: 18
            y: 18
            width: detail.width - 36
            spacing: 14
            LibraryItemPreview {
                width: parent.width
                height: width * 9 / 16
                entry: detail.card
                large: true
            }
            Row {
                spacing: 10
                LibraryIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: detail.card.icon || ""
                    size: 30
                }
                Column {
                    spacing: 2
                    TextInput {
                        id: nameField
                        objectName: "libraryItemName"
                        width: column.width - 40
                        // A long name scrolls inside its own line while it is
                        // edited, never over the icon; else the name shows
                        // whole or ending in an ellipsis, drawn over it.
                        clip: true
                        font: Gate.font.title
                        color: activeFocus ? Gate.text.primary : "transparent"
                        Accessible.name: "Name"
                        GateText {
                            objectName: "libraryItemNameShown"
                            visible: !nameField.activeFocus
                            width: parent.width
                            text: nameField.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: nameField.font
                            color: Gate.text.primary
                        }
                        onAccepted: {
                            const id = LibraryModel.renameCard(detail.entryID, text)
                            if (id !== "") detail.chose(id)
                            else text = detail.card.itemName || ""
                        }
                    }
                    GateText {
                        text: detail.image ? "An image you keep" : "A sound you keep"
                        textFormat: Text.PlainText
                        font: Gate.font.caption
                        color: Gate.text.tertiary
                    }
                }
            }
            GateSegmented {
                objectName: "libraryItemKind"
                visible: !detail.image
                options: [
                    { "value": "music", "title": "Music" },
                    { "value": "effect", "title": "Sound effect" }
                ]
                selection: detail.card.itemKind || ""
                onChosen: value => LibraryModel.setCardKind(detail.entryID, value)
            }
            GateText {
                width: parent.width
                text: detail.card.summary || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Gate.uiFont(13, 400)
                color: Gate.text.secondary
            }
            Field {
                width: column.width
                label: "When to use it"
                GateTextArea {
                    id: note
                    objectName: "libraryItemNote"
                    // No submit action: Return starts a line.
                    submits: false
                    width: parent.width
                    minHeight: 56
                    placeholder: detail.image ? "In the corner from the first chapter on"
                                              : "Under the opening, out on the first cut"
                    // What is typed becomes the text, and each change is saved.
                    onEdited: words => note.text = words
                    onTextChanged: if (text !== (detail.card.note || "")) LibraryModel.setCardNote(detail.entryID, text)
                }
            }
            Field {
                width: column.width
                label: "Where it’s from"
                LineField {
                    id: source
                    width: parent.width
                    placeholder: detail.image ? "Who made it, its license, a link" : "A music library and its license, a link"
                    onTextChanged: if (text !== (detail.card.source || "")) LibraryModel.setCardSource(detail.entryID, text)
                }
            }
            Field {
                width: column.width
                label: "Part of a song"
                visible: detail.card.kind === "music"
                Row {
                    width: parent.width
                    spacing: 6
                    LineField {
                        id: songField
                        width: parent.width - 110
                        placeholder: "Song"
                        accessibleName: "Song"
                        onAccepted: detail.join()
                    }
                    LineField {
                        id: partField
                        width: 104
                        placeholder: "Drums"
                        accessibleName: "Part"
                        onAccepted: detail.join()
                    }
                }
                GateText {
                    width: parent.width
                    text: "Give each stem the song’s name and its part, and they play in time together."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Gate.font.caption
                    color: Gate.text.tertiary
                }
            }
            Column {
                width: parent.width
                spacing: 4
                GateText {
                    text: "In a note or the brief, type @ and pick it, or write"
                    textFormat: Text.PlainText
                    font: Gate.font.caption
                    color: Gate.text.tertiary
                }
                TextEdit {
                    objectName: "libraryItemMention"
                    readOnly: true
                    selectByMouse: true
                    width: parent.width
                    wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                    textFormat: TextEdit.PlainText
                    text: "@" + (detail.card.itemName || "")
                    font: Gate.uiFont(12, 600)
                    color: Gate.voice.director
                }
            }
            Item {
                width: parent.width
                height: 22
                GateButton {
                    text: "Show in Files"
                    kind: "ghost"
                    size: "small"
                    onClicked: LibraryModel.showCardInFiles(detail.entryID)
                }
                GateButton {
                    objectName: "libraryItemTrash"
                    anchors.right: parent.right
                    text: "Move to Trash…"
                    kind: "ghostDanger"
                    size: "small"
                    onClicked: detail.trashing = true
                }
            }
        }
    }
    LibraryTrashConfirm {
        anchors.fill: parent
        visible: detail.trashing
        title: "Move " + (detail.card.itemName || "") + " to the Trash?"
        message: "Films that use it keep their own copy."
        onAccepted: {
            detail.trashing = false
            LibraryModel.removeCard(detail.entryID)
        }
        onCancelled: detail.trashing = false
    }
}
