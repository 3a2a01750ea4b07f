import QtQuick
import QtQuick.Templates as T
import Korvessan
import Korvessan.Kit
import Korvessan.Styles

// Writing a new style from the brief: the style editor without the parts,
// saved only by "Make Style".
FocusScope {
    id: sheet
    objectName: "styleEditSheet"
    // A new draft in the styles folder unless the presenter gives one.
    property var model: ownModel
    signal saved(string id)
    signal close
    width: 640
    implicitWidth: 640
    implicitHeight: head.height + scroller.height + foot.height
    height: implicitHeight
    focus: true

    StylePageModel { id: ownModel }

    // Opened from a menu, the sheet takes the keyboard at its name.
    function begin() { editorView.focusName(); }
    function make() {
        if (sheet.model.makeInSheet()) sheet.close();
    }
    Connections {
        target: sheet.model
        function onMade(id) { sheet.saved(id); }
    }

    Keys.onEscapePressed: sheet.close()
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: sheet.model.canMake
        onActivated: sheet.make()
    }
    // With the keys in a field of the sheet its Ctrl+Return is its own: a
    // Shortcut of the sheet under it (the brief's) on the same keys would
    // leave both unrun. A button or a menu holding the keys takes Return
    // itself, so there the Shortcut answers.
    function makesKey(event) {
        return (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
               && (event.modifiers & ~Qt.KeypadModifier) === Qt.ControlModifier;
    }
    Keys.onShortcutOverride: event => {
        const keys = sheet.Window.activeFocusItem;
        event.accepted = makesKey(event) && !(keys && keys.tabStop === true);
    }
    Keys.onPressed: event => {
        if (!makesKey(event)) return;
        event.accepted = true;
        if (sheet.model.canMake) sheet.make();
    }

    Rectangle { anchors.fill: parent; color: Gate.surface.ground }
    // A rule reached with Tab below the body's fold scrolls into sight, its
    // own words' scroller and the body both.
    FocusInView { within: sheet }
    Column {
        width: parent.width
        SystemSheetHead {
            id: head
            title: "New style"
            subtitle: "How a kind of video looks, sounds and moves, in your words. The editor adds what it learns as it cuts in it."
        }
        Flickable {
            id: scroller
            objectName: "sheetScroller"
            width: parent.width
            height: Math.min(520, sheetPane.height)
            contentHeight: sheetPane.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: KitScrollIndicator {}
            SettingsPane {
                id: sheetPane
                x: -6
                width: scroller.width + 12
                StyleEditor { id: editorView; width: parent.width; model: sheet.model; showsParts: false }
            }
        }
        SystemSheetFoot {
            id: foot
            GateText {
                objectName: "styleError"
                visible: sheet.model.error !== ""
                // The foot's 8 stand on both sides of the flexible space after it.
                width: parent.width - buttons.width - 8
                rightPadding: 8
                text: sheet.model.error
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font: Gate.font.small
                color: Gate.state.alert
            }
            Item {
                visible: sheet.model.error === ""
                width: parent.width - buttons.width - 8
                height: 1
            }
            Row {
                id: buttons
                spacing: 8
                GateButton {
                    objectName: "cancel"
                    kind: "normal"
                    text: "Cancel"
                    onClicked: sheet.close()
                }
                GateButton {
                    objectName: "makeStyle"
                    kind: "steel"
                    text: "Make Style"
                    enabled: sheet.model.canMake
                    onClicked: sheet.make()
                }
            }
        }
    }
}
