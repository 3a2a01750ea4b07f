import QtQuick
import Korvessan.Kit

// A growing multi-line field with a placeholder. The text is the caller's;
// the focus is the caller's when it binds `focused`, else the area's own.
// Its lines have `lineSpacing` points between them over the font's own, or
// are `lineHeight` points apart when that is given, as the kit's texts are.
Item {
    id: area
    property string text
    property string placeholder
    property real minHeight: 60
    property real lineSpacing: 2
    property real lineHeight: 0
    property bool focused: editor.activeFocus
    // The editor's own focus as it changes, for a caller that binds
    // `focused` to a state of its own: it sets that state from this, so the
    // field is drawn focused exactly while it has the keyboard.
    signal focusEdited(bool hasFocus)
    // Return sends `submitted` (Shift+Return starts a line); without, Return starts a line.
    property bool submits: true
    signal submitted
    signal edited(string text)
    implicitWidth: 240
    implicitHeight: Math.max(minHeight, editor.implicitHeight, placeholderText.visible ? placeholderText.implicitHeight + 18 : 0)
    onFocusedChanged: {
        if (focused && !editor.activeFocus)
            editor.forceActiveFocus();
        else if (!focused && editor.activeFocus)
            editor.focus = false;
    }

    GateFieldBackground {
        objectName: "fieldBackground"
        anchors.fill: parent
        focused: area.focused
    }
    GateText {
        id: placeholderText
        objectName: "placeholder"
        visible: area.text === ""
        x: 11
        y: 9
        width: parent.width - 22
        text: area.placeholder
        textFormat: Text.PlainText
        // Lines as the typed text would break, inside the field's padding.
        wrapMode: Text.Wrap
        color: Gate.text.disabled
        font: Gate.font.body
        lineSpacing: area.lineHeight > 0 ? 0 : area.lineSpacing
        lineHeight: area.lineHeight > 0 ? area.lineHeight : sizeLine + lineSpacing
    }
    TextEdit {
        id: editor
        objectName: "editor"
        width: parent.width
        // The whole field takes a click, not only its typed lines.
        height: Math.max(implicitHeight, area.height)
        leftPadding: 11
        rightPadding: 11
        topPadding: 9 + lines.above
        bottomPadding: 9 + lines.below
        text: area.text
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        color: Gate.text.primary
        selectionColor: Gate.surface.hover
        font: Gate.font.body
        onTextChanged: if (text !== area.text) area.edited(text)
        onActiveFocusChanged: area.focusEdited(activeFocus)
        TextLines {
            id: lines
            objectName: "lines"
            textDocument: editor.textDocument
            lineHeight: area.lineHeight
            lineSpacing: area.lineSpacing
        }
        Keys.onReturnPressed: event => {
            if (!area.submits || (event.modifiers & Qt.ShiftModifier)) { event.accepted = false; return; }
            area.submitted();
        }
    }
}
