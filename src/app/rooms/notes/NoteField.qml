import QtQuick
import QtQuick.Templates as T
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Notes

// The field a note is written in: plain text that grows between two heights,
// its own keys (Return keeps, Shift+Return adds a line, Tab, Escape and
// Alt+1 to Alt+5 go to the owner), a focus the owner can ask for again,
// "@" mentions offered in a list under the "@" and drawn as mentions, and the
// desktop's text settings: misspelt words underlined with the dictionary's
// guesses on a right click, quotes and dashes made typographic as typed.
//
// The owner's actions are functions; the optional ones may stay null:
// `escapeAction` null leaves Escape to the views around, `tabAction`
// returns true when it handled Tab, `optionDigitAction(n)` takes 1 to 5.
Item {
    id: field
    property string text
    property string placeholder
    property string label
    property var footage: []
    property real minHeight: 44
    property real maxHeight: 160
    property int focusToken: 0
    property bool focusOnAppear: false
    property var focusAction: null
    property var submitAction: null
    property var escapeAction: null
    property var tabAction: null
    property var optionDigitAction: null

    readonly property bool focused: edit.activeFocus
    readonly property alias editor: edit
    readonly property alias mentions: core
    // The text's height with the insets, as the field measures it.
    readonly property real contentHeight: Math.ceil(edit.contentHeight + edit.topPadding + edit.bottomPadding)

    // Lines 1.45 times the font size apart put the first line this far down.
    readonly property real extraLeading: Math.max(0, 13 * 1.45 - metrics.height)
    readonly property real topInset: extraLeading * 0.5 + 9
    // The document sets its first line this far under the line's top; the
    // words are raised by as much, and the field keeps its height, so the
    // first line stands where the placeholder does.
    readonly property real firstLineDrop: Math.max(0, lines.firstBaseline - metrics.ascent)

    implicitWidth: 300
    implicitHeight: Math.max(minHeight, Math.min(contentHeight, maxHeight))

    property int seenToken: 0
    // Set while the owner's text replaces the field's, which opens no popup.
    property bool replacing: false

    FontMetrics {
        id: metrics
        font: Gate.font.body
    }

    NoteFieldCore {
        id: core
        footage: field.footage
    }

    function focusField() {
        Qt.callLater(() => {
            if (!edit.Window.window || edit.activeFocus) return;
            edit.forceActiveFocus();
            edit.cursorPosition = edit.length;
        });
    }
    onFocusTokenChanged: if (focusToken !== seenToken) { seenToken = focusToken; focusField(); }
    Component.onCompleted: {
        replacing = true;
        edit.text = text;
        replacing = false;
        seenToken = focusToken;
        if (focusOnAppear) focusField();
    }

    onTextChanged: {
        if (edit.text === text) return;
        replacing = true;
        edit.text = text;
        edit.cursorPosition = edit.length;
        replacing = false;
    }

    function mentionCheck(opening) {
        core.update(edit.text, edit.cursorPosition, edit.activeFocus && edit.selectionStart === edit.selectionEnd, opening);
    }
    function pickRow(row) {
        const write = core.pick(row);
        if (write.text === undefined) return;
        edit.remove(write.start, write.start + write.length);
        edit.insert(write.start, write.text);
        edit.cursorPosition = write.start + write.text.length;
    }
    // A quote or a hyphen is typed as it is, then written over as the
    // typographic mark, so one undo gives back what was typed.
    function typeMark(mark) {
        if (edit.selectionStart !== edit.selectionEnd) edit.remove(edit.selectionStart, edit.selectionEnd);
        const at = edit.cursorPosition;
        const swap = core.smartly(edit.text, at, mark);
        edit.insert(at, mark);
        if (swap.text !== undefined && MentionsReader.replace(edit, swap.start, swap.length, swap.text))
            edit.cursorPosition = swap.start + swap.text.length;
    }
    // The dictionary's guesses for the word under a right click, at the
    // pointer; false when that word isn't marked or has none.
    function offerSpelling(point) {
        const word = highlighter.misspeltAt(edit.positionAt(point.x, point.y));
        if (word.suggestions === undefined || word.suggestions.length === 0) return false;
        spellingMenu.word = word;
        spellingMenu.titles = word.suggestions;
        spellingMenu.open(point);
        return true;
    }
    function newline() {
        if (edit.selectionStart !== edit.selectionEnd) edit.remove(edit.selectionStart, edit.selectionEnd);
        edit.insert(edit.cursorPosition, "\n");
    }
    // The kit's order, as Tab takes it everywhere else: Qt's own chain
    // leaves out the kit's buttons and found nothing beside the field.
    function focusNext(forward) {
        TabOrder.moveFrom(edit, forward);
    }

    GateFieldBackground {
        anchors.fill: parent
        focused: field.focused
        error: false
    }

    // Past its greatest height the words scroll, the desktop's indicator
    // showing how far.
    KitScrollView {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: edit.height
        interactive: field.contentHeight > field.maxHeight
        function ensureVisible(r) {
            if (contentY >= r.y) contentY = r.y;
            else if (contentY + height <= r.y + r.height) contentY = r.y + r.height - height;
        }

        TextEdit {
            id: edit
            objectName: "noteEditor"
            width: flick.width
            height: Math.max(flick.height, field.contentHeight)
            leftPadding: 11
            rightPadding: 11
            topPadding: field.topInset - field.firstLineDrop
            bottomPadding: field.topInset + field.firstLineDrop
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            persistentSelection: false
            color: Gate.text.primary
            selectionColor: Gate.surface.hover
            selectedTextColor: Gate.text.primary
            font: Gate.font.body
            activeFocusOnTab: true
            // Tab takes a suggestion or a mention, and moves on itself.
            readonly property bool keepsTab: true
            Accessible.name: field.label
            Accessible.role: Accessible.EditableText

            property int lastLength: 0
            property string seenText: ""
            onTextChanged: {
                // New marks of the highlighter tell the same words again.
                if (text === seenText) return;
                seenText = text;
                const before = lastLength;
                lastLength = length;
                if (field.text !== text) field.text = text;
                highlighter.typingAt = field.replacing ? -1 : cursorPosition;
                if (!field.replacing) field.mentionCheck(length >= before);
                else core.close();
            }
            onCursorPositionChanged: {
                if (cursorPosition !== highlighter.typingAt) highlighter.typingAt = -1;
                if (core.open) field.mentionCheck(true);
            }
            onCursorRectangleChanged: flick.ensureVisible(cursorRectangle)
            onActiveFocusChanged: {
                if (!activeFocus) {
                    core.close();
                    highlighter.typingAt = -1;
                }
                if (field.focusAction) field.focusAction(activeFocus);
            }

            Keys.onPressed: event => {
                const mods = event.modifiers & ~(Qt.KeypadModifier | Qt.GroupSwitchModifier);
                const open = core.open && core.items.length > 0;
                if (mods === Qt.AltModifier && field.optionDigitAction
                        && event.key >= Qt.Key_1 && event.key <= Qt.Key_5) {
                    field.optionDigitAction(event.key - Qt.Key_0);
                    event.accepted = true;
                    return;
                }
                if ((event.text === "\"" || event.text === "'" || event.text === "-")
                        && !(mods & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))) {
                    field.typeMark(event.text);
                    event.accepted = true;
                    return;
                }
                switch (event.key) {
                case Qt.Key_Down:
                    event.accepted = open;
                    if (open) core.moveDown();
                    return;
                case Qt.Key_Up:
                    event.accepted = open;
                    if (open) core.moveUp();
                    return;
                case Qt.Key_Return:
                case Qt.Key_Enter:
                    event.accepted = true;
                    if (open) field.pickRow(core.selected);
                    else if (mods & Qt.ShiftModifier) field.newline();
                    else if (field.submitAction) field.submitAction();
                    return;
                case Qt.Key_Tab:
                    event.accepted = true;
                    if (mods & Qt.ShiftModifier) field.focusNext(false);
                    else if (open) field.pickRow(core.selected);
                    else if (!(field.tabAction && field.tabAction())) field.focusNext(true);
                    return;
                case Qt.Key_Backtab:
                    event.accepted = true;
                    field.focusNext(false);
                    return;
                case Qt.Key_Escape:
                    if (open) {
                        core.close();
                        event.accepted = true;
                    } else if (field.escapeAction) {
                        field.escapeAction();
                        event.accepted = true;
                    } else {
                        event.accepted = false;
                    }
                    return;
                }
                event.accepted = false;
            }

            // Lines 18.85 points apart, as the interface's 13-point texts.
            TextLines {
                id: lines
                textDocument: edit.textDocument
                lineHeight: 13 * 1.45
            }
            MentionHighlighter {
                id: highlighter
                textDocument: edit.textDocument
                footage: field.footage
                spelling: true
            }
            MentionGlyphs {
                edit: edit
                marks: highlighter.marks
            }
            MisspeltMarks {
                edit: edit
                words: highlighter.misspelt
            }
            // A right click elsewhere goes on to what lies below.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onPressed: mouse => mouse.accepted = field.offerSpelling(Qt.point(mouse.x, mouse.y))
            }
            GateMenu {
                id: spellingMenu
                objectName: "spellingMenu"
                anchor: edit
                property var word: ({})
                onPicked: index => {
                    const guess = word.suggestions[index];
                    if (MentionsReader.replace(edit, word.start, word.length, guess))
                        edit.cursorPosition = word.start + guess.length;
                }
            }
        }
    }

    GateText {
        objectName: "placeholder"
        visible: field.text === ""
        x: 11
        y: field.topInset
        width: parent.width - 22
        text: field.placeholder
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Gate.text.disabled
        font: Gate.font.body
        Accessible.ignored: true
    }

    T.Popup {
        id: popup
        objectName: "mentionPopup"
        readonly property rect at: {
            core.tokenStart; edit.contentHeight;
            return core.tokenStart < 0 ? Qt.rect(0, 0, 0, 0) : edit.positionToRectangle(core.tokenStart);
        }
        visible: core.open && core.items.length > 0
        x: Math.max(0, at.x - 8)
        y: at.y + at.height - flick.contentY + 4
        // The card is as large as the list on it, over what stands below
        // the field, and stays inside the window.
        implicitWidth: contentItem.implicitWidth
        implicitHeight: contentItem.implicitHeight
        margins: 8
        z: 10
        padding: 0
        focus: false
        modal: false
        closePolicy: T.Popup.NoAutoClose
        background: Item {
            GateShadow { blur: 12; offsetY: 6; color: Qt.rgba(0, 0, 0, 0.4); cornerRadius: 8 }
        }
        contentItem: MentionList {
            items: core.items
            selected: core.selected
            pick: row => field.pickRow(row)
        }
    }
}
