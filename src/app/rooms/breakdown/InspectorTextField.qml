import QtQuick
import QtQuick.Templates as T
import Korvessan
import Korvessan.Kit

// A shot's words in the inspector: a field on the kit's background that
// shows two lines at least and grows to eight, then scrolls its text; 10
// points in from either side and 8 from the top and bottom. Return sends
// `submitted` (Shift+Return starts a line).
Item {
    id: field
    property string text
    property string placeholder
    readonly property bool focused: editor.activeFocus
    signal submitted
    signal edited(string text)

    readonly property int minimumLines: 2
    readonly property int maximumLines: 8
    // One line as the editor lays it out.
    readonly property real lineStep: editor.contentHeight / Math.max(1, editor.lineCount)
    readonly property int shownLines: Math.min(maximumLines, Math.max(minimumLines, editor.lineCount))
    implicitWidth: 240
    implicitHeight: shownLines * lineStep + 16

    GateFieldBackground {
        anchors.fill: parent
        focused: field.focused
    }
    GateText {
        objectName: "placeholder"
        visible: field.text === ""
        x: 10
        y: 8
        width: parent.width - 20
        text: field.placeholder
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: field.maximumLines
        elide: Text.ElideRight
        font: editor.font
        color: Gate.text.disabled
    }
    Flickable {
        id: scroller
        objectName: "scroller"
        x: 10
        y: 8
        width: parent.width - 20
        height: parent.height - 16
        contentWidth: width
        contentHeight: editor.contentHeight
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: KitScrollIndicator { visible: scroller.interactive }
        TextEdit {
            id: editor
            objectName: "editor"
            width: scroller.width
            // The whole field takes a click, not only its typed lines.
            height: Math.max(contentHeight, scroller.height)
            text: field.text
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            color: Gate.text.primary
            selectionColor: Gate.surface.hover
            font: Gate.font.body
            onTextChanged: if (text !== field.text) field.edited(text)
            // Past eight lines the field keeps the cursor in view.
            onCursorRectangleChanged: {
                const top = cursorRectangle.y, bottom = cursorRectangle.y + cursorRectangle.height;
                if (top < scroller.contentY) scroller.contentY = top;
                else if (bottom > scroller.contentY + scroller.height) scroller.contentY = bottom - scroller.height;
            }
            Keys.onReturnPressed: event => {
                if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return; }
                field.submitted();
            }
        }
    }
}
