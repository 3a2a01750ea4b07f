import QtQuick
import Korvessan.Kit

// A pop-up menu over the window's content, under its anchor. `entries` lists
// what it holds, in order: an item `{ title, id, disabled }`, a divider
// `{ divider: true }`, or a submenu `{ title, entries: [...], disabled }`
// whose items open beside it when the pointer rests on it or it is clicked.
// A disabled entry is drawn dimmed and takes no click; a submenu with no
// items is disabled. Choosing an item closes the menu and emits `chosen`
// with its id. `titles` (with `enabledFlags`) is the short form of a menu of
// items alone, each one's id its position, also emitted as `picked`.
Item {
    id: menu
    property Item anchor
    property var titles: []
    // Per title, false draws it dimmed and takes no click; missing counts as true.
    property var enabledFlags: []
    property var entries: []
    readonly property var shownEntries: entries.length > 0 ? entries
        : titles.map((title, i) => ({ "title": title, "id": i, "disabled": enabledFlags[i] === false }))
    signal chosen(var id)
    signal picked(int index)
    visible: false

    // The submenu open beside its row, or none.
    property var subEntries: []
    property Item subRow: null

    function usable(entry) {
        return !entry.divider && !entry.disabled && (entry.entries === undefined || entry.entries.length > 0);
    }
    // Given `point` (in the anchor's coordinates), a context menu opens there, at the pointer.
    function open(point) {
        const root = anchor.Window.contentItem;
        const at = point ? anchor.mapToItem(root, point.x, point.y) : anchor.mapToItem(root, 0, anchor.height + 4);
        closeSub();
        list.parent = root;
        // Kept inside the window: an anchor at its trailing edge opens the
        // list leftwards from the anchor's trailing edge.
        list.x = at.x + list.width <= root.width ? at.x : Math.max(0, at.x + anchor.width - list.width);
        list.y = Math.max(0, Math.min(at.y, root.height - list.height));
        list.visible = true;
        shield.parent = root;
        shield.visible = true;
    }
    function close() {
        closeSub();
        list.visible = false;
        shield.visible = false;
    }
    function openSub(row, entry) {
        if (subRow === row && sub.visible)
            return;
        const root = list.parent;
        subEntries = entry.entries;
        subRow = row;
        sub.parent = root;
        const at = row.mapToItem(root, row.width, -4);
        // Beside the row, on the side the window has room for.
        sub.x = at.x + 2 + sub.width <= root.width ? at.x + 2 : Math.max(0, at.x - row.width - sub.width - 2);
        sub.y = Math.max(0, Math.min(at.y, root.height - sub.height));
        sub.visible = true;
    }
    function closeSub() {
        sub.visible = false;
        subRow = null;
    }
    function choose(entry) {
        if (!usable(entry) || entry.entries !== undefined)
            return;
        close();
        chosen(entry.id);
        if (menu.entries.length === 0)
            picked(entry.id);
    }

    MouseArea {
        id: shield
        visible: false
        anchors.fill: parent
        z: 999
        onClicked: menu.close()
    }

    // One entry of a list: an item, a submenu's row or a divider.
    Component {
        id: rowDelegate
        Rectangle {
            id: row
            required property var modelData
            required property int index
            // The list it stands in: the column's card.
            readonly property Item card: parent ? parent.parent : null
            readonly property bool inSub: card === sub
            readonly property bool divider: modelData.divider === true
            readonly property bool submenu: !divider && modelData.entries !== undefined
            readonly property bool usable: menu.usable(modelData)
            readonly property bool lit: usable && (pick.containsMouse || (submenu && menu.subRow === row && sub.visible))
            objectName: divider ? "menuDivider" : ""
            width: Math.max(label.implicitWidth + 20 + (submenu ? 18 : 0), card ? card.width - 8 : 0)
            height: divider ? 9 : 24
            radius: 5
            color: lit ? Gate.surface.hover : "transparent"
            Accessible.role: divider ? Accessible.Separator : Accessible.MenuItem
            Accessible.name: divider ? "" : modelData.title
            Accessible.onPressAction: pick.activate()
            Rectangle {
                visible: row.divider
                x: 6
                y: 4
                width: parent.width - 12
                height: 1
                color: Gate.line.subtle
            }
            Text {
                id: label
                visible: !row.divider
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                text: row.divider ? "" : row.modelData.title
                textFormat: Text.PlainText
                color: row.usable ? Gate.text.primary : Gate.text.disabled
                font: Gate.uiFont(12.5, 400)
            }
            Text {
                visible: row.submenu
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "›"
                textFormat: Text.PlainText
                color: row.usable ? Gate.text.secondary : Gate.text.disabled
                font: Gate.uiFont(13, 400)
            }
            MouseArea {
                id: pick
                anchors.fill: parent
                hoverEnabled: true
                enabled: !row.divider
                function activate() {
                    if (!row.submenu)
                        menu.choose(row.modelData);
                    else if (row.usable)
                        menu.openSub(row, row.modelData);
                }
                // The pointer resting on a submenu opens it; on another entry
                // of the same list, it closes the one open.
                onContainsMouseChanged: {
                    if (!containsMouse || row.inSub)
                        return;
                    if (row.submenu && row.usable)
                        menu.openSub(row, row.modelData);
                    else
                        menu.closeSub();
                }
                onClicked: activate()
            }
        }
    }

    Rectangle {
        id: list
        visible: false
        z: 1000
        width: Math.max(column.implicitWidth + 8, menu.anchor ? menu.anchor.width : 0)
        height: column.implicitHeight + 8
        radius: 8
        color: Gate.surface.panel
        border.color: Gate.line.strong
        border.width: 1
        Accessible.role: Accessible.PopupMenu
        Column {
            id: column
            x: 4
            y: 4
            Repeater {
                model: menu.shownEntries
                delegate: rowDelegate
            }
        }
    }
    Rectangle {
        id: sub
        objectName: "submenu"
        visible: false
        z: 1001
        width: subColumn.implicitWidth + 8
        height: subColumn.implicitHeight + 8
        radius: 8
        color: Gate.surface.panel
        border.color: Gate.line.strong
        border.width: 1
        Accessible.role: Accessible.PopupMenu
        Column {
            id: subColumn
            x: 4
            y: 4
            Repeater {
                model: menu.subEntries
                delegate: rowDelegate
            }
        }
    }
}
