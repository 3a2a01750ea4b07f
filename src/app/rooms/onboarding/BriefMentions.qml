import QtQuick
import QtQuick.Templates as T
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The "@" completion of a brief field, over the field's own text editor (a
// TextEdit or a TextInput): while the caret stands in an "@" word the
// matching library entries and footage names are offered under it, and a
// pick writes "@", the name and a space in place of the word. The field
// hands its keys to `key` first; a pick is said through `picked`.
Item {
    id: mentions
    required property Item edit
    property var footage: []
    readonly property bool open: core.open && core.items.length > 0
    readonly property alias core: core
    signal picked(string text)

    property int lastLength: 0

    NoteFieldCore {
        id: core
        footage: mentions.footage
    }

    function check(opening) {
        core.update(edit.text, edit.cursorPosition, edit.activeFocus && edit.selectionStart === edit.selectionEnd,
                    opening);
    }
    function pickRow(row) {
        const write = core.pick(row);
        if (write.text === undefined) return;
        edit.remove(write.start, write.start + write.length);
        edit.insert(write.start, write.text);
        edit.cursorPosition = write.start + write.text.length;
        picked(edit.text);
    }
    // Answers whether the key went to the list.
    function key(event) {
        if (!open) return false;
        switch (event.key) {
        case Qt.Key_Down:
            core.moveDown();
            return true;
        case Qt.Key_Up:
            core.moveUp();
            return true;
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Tab:
            pickRow(core.selected);
            return true;
        case Qt.Key_Escape:
            core.close();
            return true;
        }
        return false;
    }

    Connections {
        target: mentions.edit
        function onTextChanged() {
            const before = mentions.lastLength;
            mentions.lastLength = mentions.edit.text.length;
            if (mentions.edit.activeFocus) mentions.check(mentions.lastLength >= before);
            else core.close();
        }
        function onCursorPositionChanged() {
            if (core.open) mentions.check(true);
        }
        function onActiveFocusChanged() {
            if (!mentions.edit.activeFocus) core.close();
        }
    }
    Component.onCompleted: lastLength = edit.text.length

    T.Popup {
        id: popup
        objectName: "mentionPopup"
        readonly property point at: {
            core.tokenStart; mentions.edit.contentHeight; mentions.edit.width;
            if (core.tokenStart < 0) return Qt.point(0, 0);
            const r = mentions.edit.positionToRectangle(core.tokenStart);
            return mentions.edit.mapToItem(mentions, r.x, r.y + r.height);
        }
        visible: mentions.open
        x: Math.max(0, at.x - 8)
        y: at.y + 4
        padding: 0
        focus: false
        modal: false
        closePolicy: T.Popup.NoAutoClose
        contentItem: MentionList {
            items: core.items
            selected: core.selected
            pick: row => mentions.pickRow(row)
        }
    }
}
