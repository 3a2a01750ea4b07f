import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Prep

// One text cell of a row, edited in place: the buffer and what gets stored
// are the cell's own; the page holds which cell has the focus.
Item {
    id: cell
    required property var page
    // "picture" or "sound"
    property string kind: "picture"
    property string rowID: ""
    property string text: ""
    property string placeholder: ""
    property real size: 13
    property bool italic: false
    property bool secondary: false
    property bool found: false
    // A scene's text, undefined for none.
    property var preview: undefined
    readonly property string name: kind + ":" + rowID
    readonly property bool focusedHere: page.focusCell === name
    readonly property bool focused: focusedHere || preview !== undefined
    implicitHeight: field.implicitHeight
    implicitWidth: 200

    ScriptCellText {
        id: edit
        stored: cell.text
        preview: cell.preview
        onCommit: (text) => cell.kind === "picture" ? cell.page.commitPicture(cell.rowID, text)
                                                    : cell.page.commitSound(cell.rowID, text)
    }

    // Neither editing nor a find hit moves the text.
    Rectangle {
        x: cell.focused ? -6 : -5
        y: cell.focused ? -4 : -3
        width: parent.width - 2 * x
        height: parent.height - 2 * y
        visible: cell.focused || cell.found
        radius: cell.focused ? 6 : 5
        color: cell.focused ? Gate.surface.sunken : Gate.surface.hover
        border.width: cell.focused ? 1 : 0
        border.color: Gate.over(Gate.line.strong, color)
    }

    TextEdit {
        id: field
        objectName: "cell-" + cell.name
        width: parent.width
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        selectByMouse: true
        font: cell.italic ? italicFont : plainFont
        readonly property font plainFont: Gate.uiFont(cell.size, 400)
        readonly property font italicFont: Qt.font({family: plainFont.family, pointSize: plainFont.pointSize,
                                                    italic: true})
        color: cell.secondary ? Gate.text.secondary : Gate.text.primary
        text: edit.draft
        Accessible.name: cell.placeholder
        Accessible.role: Accessible.EditableText

        onTextChanged: if (activeFocus) edit.type(text)
        onActiveFocusChanged: {
            if (activeFocus) {
                edit.focusIn();
                if (!cell.focusedHere) cell.page.edit(cell.kind, cell.rowID);
            } else if (edit.editing && field.Window.active) {
                // The window going to the back takes the keys away but not
                // the page's focus: the edit goes on when it comes back.
                edit.focusOut();
                if (cell.focusedHere) cell.page.endEdit();
            }
        }
        Keys.onPressed: (event) => {
            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && !(event.modifiers & Qt.ShiftModifier)) {
                edit.submit();
                event.accepted = true;
                cell.page.endEdit();
                field.focus = false;
            } else if (event.key === Qt.Key_Escape) {
                edit.escape();
                event.accepted = true;
                cell.page.endEdit();
                field.focus = false;
            }
        }

        GateText {
            anchors.fill: parent
            visible: field.text === ""
            text: cell.placeholder
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: field.font
            color: Gate.text.disabled
        }
    }

    // The page moves the focus: Return on a row, the row menu.
    Connections {
        target: cell.page
        function onChanged() {
            if (cell.focusedHere && !field.activeFocus) field.forceActiveFocus();
            else if (!cell.focusedHere && field.activeFocus) field.focus = false;
        }
    }
    Component.onCompleted: if (cell.focusedHere) field.forceActiveFocus()
}
