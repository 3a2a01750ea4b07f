import QtQuick
import Korvessan
import QtQuick.Controls
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Library

// A song kept in parts: its lead large, its name (Return renames), the parts
// each playable, when to use it and where it is from, how a note names it or
// one part, its files, and taking it apart.
Item {
    id: detail
    property string entryID
    signal chose(string id)
    // Read again whenever the cards change, so a note or source typed here
    // is weighed against what the library now holds.
    property int cardsRevision: 0
    readonly property var card: { cardsRevision; return LibraryModel.detail(entryID); }
    Connections {
        target: LibraryModel
        function onEntriesChanged() { detail.cardsRevision++; }
    }
    readonly property var parts: card.parts || []
    property string shownName
    property bool trashing: false
    // The first part that isn't the full mix, when it has a part name.
    readonly property string hintPart: {
        for (let i = 0; i < parts.length; ++i) {
            const p = parts[i]
            if (p.label !== "Full mix") return p.named ? p.label : ""
        }
        return ""
    }

    function fill() {
        nameField.text = card.name || ""
        // A name longer than its line shows from its start.
        nameField.cursorPosition = 0
        note.text = card.note || ""
        source.text = card.source || ""
        shownName = card.name || ""
    }
    Component.onCompleted: fill()
    onCardChanged: if ((card.name || "") !== shownName) fill()

    component Heading: GateText {
        textFormat: Text.PlainText
        font: Gate.uiFont(12, 600)
        color: Gate.text.primary
    }

    KitScrollView {
        objectName: "librarySongScroll"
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
                        objectName: "librarySongName"
                        width: column.width - 40
                        // A long name scrolls inside its own line while it is
                        // edited, never over the icon; else the name shows
                        // whole or ending in an ellipsis, drawn over it.
                        clip: true
                        font: Gate.font.title
                        color: activeFocus ? Gate.text.primary : "transparent"
                        Accessible.name: "Name"
                        GateText {
                            objectName: "librarySongNameShown"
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
                            else text = detail.card.name || ""
                        }
                    }
                    GateText {
                        text: "A song you keep in parts"
                        textFormat: Text.PlainText
                        font: Gate.font.caption
                        color: Gate.text.tertiary
                    }
                }
            }
            GateText {
                width: parent.width
                text: detail.card.summary || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Gate.uiFont(13, 400)
                color: Gate.text.secondary
            }
            Column {
                width: parent.width
                spacing: 6
                Heading { text: "Parts" }
                Rectangle {
                    width: parent.width
                    height: partsColumn.implicitHeight + 8
                    radius: 6
                    color: Gate.surface.sunken
                    Column {
                        id: partsColumn
                        x: 4
                        y: 4
                        width: parent.width - 8
                        spacing: 2
                        Repeater {
                            model: detail.parts
                            LibraryPartRow {
                                required property var modelData
                                width: partsColumn.width
                                part: modelData
                                song: detail.card.name || ""
                            }
                        }
                    }
                }
            }
            Column {
                width: parent.width
                spacing: 6
                Heading { text: "When to use it" }
                GateTextArea {
                    id: note
                    objectName: "librarySongNote"
                    // No submit action: Return starts a line.
                    submits: false
                    width: parent.width
                    minHeight: 56
                    placeholder: "0:00 soft intro · 0:32 drums come in · 1:04 the big part"
                    // What is typed becomes the text, and each change is saved.
                    onEdited: words => note.text = words
                    onTextChanged: if (text !== (detail.card.note || "")) LibraryModel.setCardNote(detail.entryID, text)
                }
            }
            Column {
                width: parent.width
                spacing: 6
                Heading { text: "Where it’s from" }
                Rectangle {
                    width: parent.width
                    height: 28
                    radius: 8
                    color: Gate.surface.sunken
                    border.width: 1
                    border.color: Gate.over(Gate.line.strong, color)
                    TextInput {
                        id: source
                        x: 11
                        width: parent.width - 22
                        anchors.verticalCenter: parent.verticalCenter
                        clip: true
                        font: Gate.font.body
                        color: Gate.text.primary
                        onTextChanged: if (text !== (detail.card.source || "")) LibraryModel.setCardSource(detail.entryID, text)
                    }
                    GateText {
                        x: 11
                        anchors.verticalCenter: parent.verticalCenter
                        visible: source.text === ""
                        text: "A music library and its license, a link"
                        textFormat: Text.PlainText
                        font: Gate.font.body
                        color: Gate.text.disabled
                        Accessible.ignored: true
                    }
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
                    readOnly: true
                    selectByMouse: true
                    width: parent.width
                    wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                    textFormat: TextEdit.PlainText
                    text: "@" + (detail.card.name || "")
                    font: Gate.uiFont(12, 600)
                    color: Gate.voice.director
                }
                TextEdit {
                    visible: detail.hintPart !== ""
                    readOnly: true
                    selectByMouse: true
                    width: parent.width
                    wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                    textFormat: TextEdit.PlainText
                    text: "or one part, like @" + (detail.card.name || "") + " " + detail.hintPart
                    font: Gate.font.caption
                    color: Gate.text.tertiary
                }
            }
            Item {
                width: parent.width
                height: 22
                Row {
                    spacing: 8
                    GateButton {
                        text: "Show in Files"
                        kind: "ghost"
                        size: "small"
                        onClicked: LibraryModel.showCardInFiles(detail.entryID)
                    }
                    GateButton {
                        property string help: "Keep each part as a sound on its own."
                        text: "Take Apart"
                        kind: "ghost"
                        size: "small"
                        onClicked: {
                            const id = LibraryModel.takeApartCard(detail.entryID)
                            if (id !== "") detail.chose(id)
                        }
                    }
                }
                GateButton {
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
        title: "Move " + (detail.card.name || "") + " to the Trash?"
        message: "All " + detail.parts.length + " parts go. Films that use it keep their own copies."
        onAccepted: {
            detail.trashing = false
            LibraryModel.removeCard(detail.entryID)
        }
        onCancelled: detail.trashing = false
    }
}
