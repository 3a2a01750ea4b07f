import QtQuick
import QtQuick.Templates as T
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// The "@" completion of a text field, one line or several (a TextInput or a
// TextEdit): while the caret stands behind an "@" word and nothing is
// selected, what the library offers for it hangs 6 below the field, and a
// pick writes "@", the name and a space in place of the word as one edit.
// The field hands its keys to `key` before handling them itself; a pick is
// said through `picked`.
Item {
    id: modifier
    required property Item edit
    // What the list hangs under: the field's frame, else the editor.
    property Item host: edit
    property var footage: []
    property int selected: 0
    // The field's whole text when Escape closed the list: it stays shut while
    // the text is that.
    property var dismissed: null
    signal picked(string text)

    // Bumped when the library's cards change, so what is offered follows.
    property int libraryRevision: 0
    readonly property var token: {
        edit.text; edit.cursorPosition;
        if (!edit.activeFocus || edit.selectionStart !== edit.selectionEnd) return null;
        const found = MentionsReader.token(edit.text, edit.cursorPosition);
        return found.start === undefined ? null : found;
    }
    readonly property var items: {
        libraryRevision;
        if (!token || (dismissed !== null && dismissed === edit.text)) return [];
        return MentionsReader.offered(token.query, footage);
    }
    readonly property bool open: items.length > 0
    // While the list is open its field keeps Tab, to pick.
    onOpenChanged: TabOrder.keepTab(edit, open)
    readonly property int shownSelected: Math.max(0, Math.min(selected, items.length - 1))

    function pick(entry) {
        const found = MentionsReader.token(edit.text, edit.cursorPosition);
        if (!entry || found.start === undefined || edit.selectionStart !== edit.selectionEnd) return;
        const text = "@" + entry.name + " ";
        if (!MentionsReader.replace(edit, found.start, found.length, text)) {
            edit.remove(found.start, found.start + found.length);
            edit.insert(found.start, text);
        }
        edit.cursorPosition = Math.min(found.start + text.length, edit.text.length);
        selected = 0;
        picked(edit.text);
    }
    // Answers whether the key went to the list; with nothing offered the
    // field has every key.
    function key(event) {
        if (!open) return false;
        switch (event.key) {
        case Qt.Key_Down:
            selected = Math.min(selected + 1, items.length - 1);
            return true;
        case Qt.Key_Up:
            selected = Math.max(selected - 1, 0);
            return true;
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Tab:
            pick(items[shownSelected]);
            return true;
        case Qt.Key_Escape:
            dismissed = edit.text;
            return true;
        }
        return false;
    }

    Connections {
        target: modifier.edit
        function onTextChanged() { modifier.selected = 0; }
    }
    Connections {
        target: LibraryModel
        function onEntriesChanged() { modifier.libraryRevision++; }
    }
    Component.onCompleted: Qt.callLater(() => { if (LibraryModel.entries.length === 0) LibraryModel.load(); })

    T.Popup {
        id: popup
        objectName: "mentionPopup"
        readonly property point at: {
            modifier.host.height; modifier.host.x; modifier.host.y; modifier.width;
            return modifier.host.mapToItem(modifier, 0, modifier.host.height);
        }
        visible: modifier.open
        x: at.x
        y: at.y + 6
        z: 10
        // The card is as large as the list on it, and stays inside the
        // window however near its edge the field stands.
        implicitWidth: contentItem.implicitWidth
        implicitHeight: contentItem.implicitHeight
        margins: 8
        padding: 0
        focus: false
        modal: false
        closePolicy: T.Popup.NoAutoClose
        background: Item {
            GateShadow { blur: 12; offsetY: 6; color: Qt.rgba(0, 0, 0, 0.4); cornerRadius: 8 }
        }
        contentItem: MentionList {
            items: modifier.items
            selected: modifier.shownSelected
            pick: row => modifier.pick(modifier.items[row])
        }
    }
}
