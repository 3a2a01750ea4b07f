import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Notes

// One note in the sheet: its number, chips, words and, for an answered note,
// the editor's answer. A click selects it (a draft opens for writing), a
// double click opens it for writing; the hover controls remove it or open
// its menu.
Item {
    id: row
    required property var note
    required property NotesSheetModel sheet
    property bool selected: false
    property bool writing: false
    readonly property bool hovered: hover.hovered
    readonly property bool plainWords: note.lifecycle === "draft" || note.lifecycle === "dropped"
    readonly property bool showsControls: hovered && !sheet.playing && !writing
    objectName: "noteRow-" + note.id
    implicitHeight: Math.max(left.implicitHeight, right.implicitHeight) + 25

    Accessible.role: Accessible.Button
    Accessible.name: note.spoken
    Accessible.selected: selected
    Accessible.onPressAction: sheet.click(note.id)

    Rectangle {
        anchors.fill: parent
        color: row.selected || row.hovered ? Gate.surface.panel : "transparent"
    }
    Rectangle {
        objectName: "noteRowSelectionBar"
        visible: row.selected
        width: 2
        height: parent.height
        color: Gate.voice.director
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                row.openMenu(Qt.point(mouse.x, mouse.y));
            else
                row.sheet.click(row.note.id);
        }
        onDoubleClicked: mouse => {
            if (mouse.button === Qt.LeftButton)
                row.sheet.beginWriting(row.note.id);
        }
    }
    // The note's menu, the same on a right-click, at the pointer, and under
    // the More button; built as it opens, from the note as it stands.
    function menuEntries() {
        const entries = given => given.map(e => {
            if (e.kind === "separator")
                return {divider: true};
            const item = {title: e.title, id: e.id, disabled: e.disabled || e.kind === "header",
                          icon: e.icon, destructive: e.destructive, key: e.key};
            if (e.checked)
                item.checked = true;
            if (e.kind === "submenu")
                item.entries = e.entries.map(c => ({title: c.title, id: [e.id, c.id], disabled: c.disabled,
                                                    icon: c.icon, destructive: c.destructive, key: c.key,
                                                    checked: c.checked ? true : undefined}));
            return item;
        });
        return entries(row.sheet.noteMenu(row.note.id));
    }
    function choose(id) {
        if (Array.isArray(id))
            row.sheet.chooseMenu(id[0], id[1]);
        else
            row.sheet.chooseMenu(id, -1);
    }
    function openMenu(point) {
        noteMenu.entries = row.menuEntries();
        noteMenu.open(point);
    }
    GateMenu {
        id: noteMenu
        objectName: "noteMenu"
        anchor: row
        onChosen: id => row.choose(id)
    }
    HoverHandler { id: hover }

    Row {
        id: left
        x: 14
        y: 12
        width: 26
        spacing: 4
        height: 17.5
        NoteNumber {
            anchors.verticalCenter: parent.verticalCenter
            number: row.note.number
            outside: row.note.outside
            size: 14
        }
        GemMark {
            objectName: "noteTurnedOver"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.note.turnedOver
            size: 5
            readonly property string help: "Turned over"
        }
    }
    Column {
        id: right
        x: 14 + 26 + 10
        y: 12
        width: row.width - x - 16
        spacing: 5
        FlowLayout {
            objectName: "noteChips"
            width: parent.width
            spacing: 5
            lineSpacing: 5
            Chip {
                objectName: "noteAnchorChip"
                text: row.note.anchorText
                icon: row.note.anchorIcon || ""
                mono: true
                style: row.note.outside ? "plain" : "director"
                readonly property string help: row.note.anchorHelp
            }
            LabelChip {
                objectName: "noteKindChip"
                visible: row.note.kindLabel !== ""
                text: row.note.kindLabel
            }
            LabelChip {
                visible: row.note.reopened
                text: "Reopened"
            }
            Chip {
                objectName: "noteLockedChip"
                visible: row.note.lockedScene
                text: "Locked scene"
                icon: "lock.fill"
                readonly property string help: "The editor can’t change this scene. Unlock it, or keep the note for later."
            }
            Avatar {
                visible: row.note.personName !== ""
                name: row.note.personName
                size: 18
                readonly property string help: row.note.personHelp
            }
        }
        // While the note is written its composer stands in place of its words.
        // The loader gives the composer its own width: inside the component,
        // `right` names the composer's own right edge, not this column, and a
        // width bound to it was never a number.
        Loader {
            objectName: "noteRowComposer"
            active: row.writing
            visible: active
            width: parent.width
            sourceComponent: NoteWriting {
                film: row.sheet.film
                number: row.note.number
                // Kept or closed, the words give the keyboard back to the room.
                leaveAction: () => row.sheet.leave()
            }
        }
        // Drafts show a placeholder and dropped notes their words struck
        // through, as plain text; every other note its words with mentions,
        // each on the same 18.85-point lines.
        GateText {
            objectName: "noteWords"
            visible: row.plainWords && !row.writing
            width: parent.width
            text: row.note.words
            wrapMode: Text.Wrap
            // Sub-properties keep the fractional point size that 13 pixels make.
            readonly property font plain: Gate.uiFont(13, 400)
            font.family: plain.family
            font.pointSize: plain.pointSize
            font.weight: plain.weight
            font.italic: row.note.lifecycle === "draft"
            font.strikeout: row.note.lifecycle === "dropped"
            color: row.note.lifecycle === "draft" ? Gate.text.tertiary : Gate.text.disabled
            lineHeight: 13 * 1.45
        }
        MentionText {
            objectName: "noteMentionWords"
            visible: !row.plainWords && !row.writing
            width: parent.width
            text: row.plainWords ? "" : row.note.words
            footage: row.sheet.footage
            lineHeight: 18.85
            font: Gate.uiFont(13, 400)
            color: Gate.text.primary
        }
        Row {
            objectName: "noteAnswer"
            visible: row.note.answer !== ""
            topPadding: 4
            spacing: 8
            GemMark { id: answerGem; y: 4; size: 6 }
            GateText {
                objectName: "noteAnswerText"
                width: right.width - answerGem.width - 8
                text: row.note.answer
                wrapMode: Text.Wrap
                color: Gate.text.secondary
                font: Gate.uiFont(12.5, 400)
                lineHeight: 12.5 * 1.45
            }
        }
    }
    Row {
        objectName: "noteHoverControls"
        visible: row.showsControls
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: 9
        spacing: 2
        GateButton {
            objectName: "noteRemove"
            visible: row.note.removable
            kind: "ghost"
            size: "small"
            iconOnly: true
            icon: "xmark"
            iconPixels: 10
            iconWeight: Font.DemiBold
            readonly property string help: row.note.removeHelp
            Accessible.name: row.note.removeLabel
            onClicked: row.sheet.drop(row.note.id)
        }
        MoreMenu {
            objectName: "noteMore"
            label: row.note.moreLabel
            build: () => row.menuEntries()
            onChosen: id => row.choose(id)
        }
    }
    HairlineBorder {
        anchors.fill: parent
        bottomEdge: true
    }
}
