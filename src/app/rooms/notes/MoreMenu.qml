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
    signal picked(int index)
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
        Accessible.name: more.label
        onClicked: menu.open()
    }
    GateMenu {
        id: menu
        objectName: "moreMenuList"
        anchor: face
        entries: more.items
        onChosen: index => more.picked(index)
    }
    readonly property string help: label
}
