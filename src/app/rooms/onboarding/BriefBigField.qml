import QtQuick
import Korvessan
import Korvessan.Kit

// The brief's large writing field: 17-point text on lines 6 points further
// apart than the font's own, growing downward from at least `minHeight`, on
// the kit's field background with its focus and error looks. The placeholder
// sits where the first character will. With `mentions` on, "@" offers the
// library and the film's footage names.
Item {
    id: field
    property string text
    property string placeholder
    property bool error: false
    property real minHeight: 48
    property bool mentions: false
    property var footage: []
    readonly property alias completion: completer
    property alias editor: editor
    readonly property bool focused: editor.activeFocus
    signal edited(string text)
    implicitWidth: 320
    implicitHeight: Math.max(minHeight, editor.implicitHeight)

    GateFieldBackground {
        anchors.fill: parent
        focused: field.focused
        error: field.error
    }
    GateText {
        objectName: "placeholder"
        visible: field.text === ""
        x: 14
        y: 12
        width: parent.width - 28
        elide: Text.ElideRight
        text: field.placeholder
        textFormat: Text.PlainText
        color: Gate.text.disabled
        font: Gate.uiFont(17, 400)
        Accessible.ignored: true
    }
    TextEdit {
        id: editor
        objectName: "editor"
        width: parent.width
        // The whole field takes a click, not only its lines.
        height: Math.max(implicitHeight, field.height)
        leftPadding: 14
        rightPadding: 14
        topPadding: 12
        bottomPadding: 12 + editorLines.below
        text: field.text
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        color: Gate.text.primary
        selectionColor: Gate.surface.hover
        font: Gate.uiFont(17, 400)
        onTextChanged: if (text !== field.text) field.edited(text)
        Keys.onPressed: event => event.accepted = completer.item ? completer.item.key(event) : false
        Accessible.role: Accessible.EditableText
        Accessible.name: field.Accessible.name
        Accessible.description: field.Accessible.description
        TextLines {
            id: editorLines
            objectName: "editorLines"
            textDocument: editor.textDocument
            lineSpacing: 6
        }
    }
    Loader {
        id: completer
        active: field.mentions
        anchors.fill: parent
        sourceComponent: MentionsModifier {
            edit: editor
            host: field
            footage: field.footage
        }
    }
}
