import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit

// A small "…" button that opens a menu of its user's entries, in the kit
// menu's form: { title, enabled (default true), separatorBefore, checked (a
// toggle) }; `picked` gives the index of the one chosen, never a disabled
// one. The label is its help and its accessible name.
Item {
    id: more
    property string label
    property var items: []
    // Builds the entries as the menu opens, for a user whose entries act on
    // what stands at that moment; null keeps `items`. Entries whose ids are
    // not their places are told by `chosen`.
    property var build: null
    signal picked(int index)
    signal chosen(var id)
    implicitWidth: 22
    implicitHeight: 22
    readonly property bool open: menu.visible

    GateButton {
        id: face
        objectName: "moreMenuButton"
        anchors.fill: parent
        kind: "ghost"
        size: "small"
        iconOnly: true
        icon: "ellipsis"
        iconPixels: 13
        // The dots keep the secondary ink under the pointer too: only the
        // ghost's fill answers the hover.
        inkShown: Gate.text.secondary
        Accessible.name: more.label
        onClicked: {
            if (more.build)
                more.items = more.build();
            menu.open();
        }
    }
    GateMenu {
        id: menu
        objectName: "moreMenuList"
        anchor: face
        entries: more.items
        onChosen: id => {
            more.chosen(id);
            if (typeof id === "number")
                more.picked(id);
        }
    }
    readonly property string help: label
}
