import QtQuick
import Korvessan.Kit

// A pop-up menu over the window's content, under its anchor or at the
// pointer. `entries` lists what it holds, in order: an item `{ title, id,
// disabled }`, a divider `{ divider: true }`, or a submenu `{ title, entries:
// [...], disabled }` whose items open beside it when the pointer rests on it
// or it is clicked. An item may also carry `enabled: false` (the same as
// disabled), `separatorBefore: true` (a divider above it), `checked` (a toggle:
// the list keeps a column for its check mark), `icon` (a symbol before its
// title), `destructive` (drawn in the alert colour) and `key` (the key it
// answers to, or a submenu's current value, shown at the row's end); one without an id
// takes its position in its own list. A disabled entry is drawn dimmed and a
// click on it leaves the menu open; a submenu with no items is disabled. Choosing an item closes the menu and emits `chosen` with its id.
// `titles` (with `enabledFlags`) is the short form of a menu of items alone,
// each one's id its position, also emitted as `picked`.
// The list is as wide as its longest entry (under its anchor, at least as
// wide as the anchor), and it and a submenu stay inside the window: where the
// list would run past the trailing edge it opens leftwards, a submenu on the
// other side of its entry. A right click outside closes it and goes on to
// what lies under the pointer, so one menu stands open at a time.
// Open, it has the keyboard: Up and Down walk the entries that can be chosen
// (past dividers and disabled ones, round from the end), Right opens the lit
// submenu and Left closes it, Return or Space picks, Esc closes the submenu
// it is in, else the menu; then the keyboard goes back where it was.
Item {
    id: menu
    property Item anchor
    property var titles: []
    // Per title, false draws it dimmed and takes no click; missing counts as true.
    property var enabledFlags: []
    property var entries: []
    readonly property var shownEntries: entries.length > 0 ? normalized(entries)
        : titles.map((title, i) => ({ "title": title, "id": i, "disabled": enabledFlags[i] === false }))
    signal chosen(var id)
    signal picked(int index)
    visible: false

    // The submenu open beside its row, or none.
    property var subEntries: []
    property Item subRow: null

    // The lit entry of the list and of the open submenu (-1 none), as the
    // keys or the pointer last left them, and whether the keys walk the submenu.
    property int current: -1
    property int subCurrent: -1
    property bool walkingSub: false
    // What had the keyboard before the menu took it.
    property Item returnFocus: null

    // The entries in the one form the rows draw: dividers of their own, `disabled` set.
    function normalized(given) {
        const out = [];
        for (let i = 0; i < given.length; ++i) {
            const e = given[i];
            if (e.divider === true) {
                out.push({ "divider": true });
                continue;
            }
            if (e.separatorBefore === true && out.length > 0 && out[out.length - 1].divider !== true)
                out.push({ "divider": true });
            const item = { "title": e.title, "id": e.id !== undefined ? e.id : i,
                           "disabled": e.disabled === true || e.enabled === false, "checked": e.checked,
                           "icon": e.icon, "destructive": e.destructive === true,
                           "key": typeof e.key === "string" ? e.key : "" };
            if (e.entries !== undefined)
                item.entries = normalized(e.entries);
            out.push(item);
        }
        return out;
    }
    function anyHas(list, field) {
        for (let i = 0; i < list.length; ++i)
            if (list[i][field] !== undefined && list[i][field] !== "")
                return true;
        return false;
    }
    // Whether the list was opened under its anchor (a pull-down) or at a point.
    property bool underAnchor: true

    function usable(entry) {
        return !entry.divider && !entry.disabled && (entry.entries === undefined || entry.entries.length > 0);
    }
    // The next entry of `list` that can be chosen from `from` on, `step` one
    // way or the other, round from the end; from none, the first (or last).
    function nextUsable(list, from, step) {
        const n = list.length;
        let i = from;
        for (let k = 0; k < n; ++k) {
            i = i < 0 || i >= n ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
            if (usable(list[i]))
                return i;
        }
        return -1;
    }
    // Given `point` (in the anchor's coordinates), a context menu opens there, at the pointer.
    function open(point) {
        const root = anchor.Window.contentItem;
        const at = point ? anchor.mapToItem(root, point.x, point.y) : anchor.mapToItem(root, 0, anchor.height + 4);
        closeSub();
        current = -1;
        underAnchor = !point;
        list.parent = root;
        // Where it would run out of the window it opens leftwards: from the
        // anchor's trailing edge, or from the pointer. The list's size is
        // known only once its rows are laid out, so the place is a binding.
        list.atX = at.x;
        list.atY = at.y;
        list.flipX = point ? at.x : at.x + anchor.width;
        list.visible = true;
        shield.parent = root;
        shield.visible = true;
        const focused = anchor.Window.activeFocusItem;
        returnFocus = focused && focused !== list ? focused : null;
        list.forceActiveFocus(Qt.PopupFocusReason);
    }
    function close() {
        const hadKeys = list.activeFocus;
        closeSub();
        current = -1;
        list.visible = false;
        shield.visible = false;
        list.focus = false;
        if (hadKeys && returnFocus)
            returnFocus.forceActiveFocus(Qt.PopupFocusReason);
        returnFocus = null;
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
        sub.atX = at.x + 6;
        sub.atY = at.y;
        sub.flipX = at.x - row.width - 6;
        sub.visible = true;
        subCurrent = -1;
        walkingSub = false;
    }
    function closeSub() {
        sub.visible = false;
        subRow = null;
        subCurrent = -1;
        walkingSub = false;
    }
    // The keys go into the lit submenu, at its first entry that can be chosen.
    function enterSub() {
        const entry = shownEntries[current];
        const row = rows.itemAt(current);
        if (!entry || !row || entry.entries === undefined || !usable(entry))
            return;
        openSub(row, entry);
        walkingSub = true;
        subCurrent = nextUsable(subEntries, -1, 1);
    }
    // Back from the submenu to its row.
    function leaveSub() {
        const back = subRow ? subRow.index : current;
        closeSub();
        current = back;
    }
    function key(event) {
        const list = walkingSub ? subEntries : shownEntries;
        const at = walkingSub ? subCurrent : current;
        switch (event.key) {
        case Qt.Key_Down:
        case Qt.Key_Up: {
            const next = nextUsable(list, at, event.key === Qt.Key_Down ? 1 : -1);
            if (walkingSub)
                subCurrent = next;
            else
                current = next;
            break;
        }
        case Qt.Key_Right:
            if (!walkingSub)
                enterSub();
            break;
        case Qt.Key_Left:
            if (walkingSub)
                leaveSub();
            break;
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
            if (event.isAutoRepeat || at < 0)
                break;
            if (!walkingSub && list[at].entries !== undefined)
                enterSub();
            else
                choose(list[at]);
            break;
        case Qt.Key_Escape:
            if (walkingSub || sub.visible)
                leaveSub();
            else
                close();
            break;
        default:
            return;
        }
        event.accepted = true;
    }
    function walks(key) {
        return [Qt.Key_Down, Qt.Key_Up, Qt.Key_Right, Qt.Key_Left, Qt.Key_Return, Qt.Key_Enter, Qt.Key_Space,
                Qt.Key_Escape].indexOf(key) >= 0;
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
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: mouse => {
            if (mouse.button !== Qt.RightButton)
                return;
            menu.close();
            mouse.accepted = false;
        }
        onClicked: menu.close()
    }
    // The widest row a list's column holds, by what each row draws: the rows
    // take the card's width, so the column's own width would only echo it.
    function widest(column) {
        let most = 0;
        for (let i = 0; i < column.children.length; ++i) {
            const row = column.children[i];
            if (row.natural !== undefined)
                most = Math.max(most, row.natural);
        }
        return most;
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
            readonly property bool usable: menu !== null && menu.usable(modelData)
            // The columns its list keeps for check marks and symbols.
            readonly property var listed: menu === null ? [] : inSub ? menu.subEntries : menu.shownEntries
            readonly property real lead: (menu !== null && menu.anyHas(listed, "checked") ? 16 : 0)
                                         + (menu !== null && menu.anyHas(listed, "icon") ? 20 : 0)
            // The menu is gone first as it goes with its rows.
            readonly property bool lit: usable && menu !== null
                                        && ((inSub ? menu.subCurrent : menu.current) === index
                                            || (submenu && menu.subRow === row && sub.visible))
            objectName: divider ? "menuDivider" : ""
            // At the row's end: the entry's key, and a submenu's "›" after it.
            readonly property string key: divider ? "" : (modelData.key || "")
            readonly property string hint: submenu ? (key !== "" ? key + " ›" : "›") : key
            readonly property real natural: divider ? 0 : lead + label.implicitWidth + 20
                                                           + (hint !== "" ? 24 + keyText.implicitWidth : 0)
            width: card ? card.width - 8 : natural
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
            GateText {
                objectName: "menuCheck"
                visible: !row.divider && row.modelData.checked === true
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "✓"
                textFormat: Text.PlainText
                color: row.usable ? Gate.text.primary : Gate.text.disabled
                font: Gate.uiFont(12, 600)
            }
            KitIcon {
                visible: !row.divider && (row.modelData.icon || "") !== ""
                x: row.lead - 10
                anchors.verticalCenter: parent.verticalCenter
                symbol: row.divider ? "" : (row.modelData.icon || "")
                pixels: 12
                color: row.modelData.destructive === true ? Gate.state.alert
                       : row.usable ? Gate.text.secondary : Gate.text.disabled
            }
            GateText {
                id: label
                visible: !row.divider
                x: 10 + row.lead
                anchors.verticalCenter: parent.verticalCenter
                text: row.divider ? "" : row.modelData.title
                textFormat: Text.PlainText
                color: !row.usable ? Gate.text.disabled : row.modelData.destructive === true ? Gate.state.alert
                       : Gate.text.primary
                font: Gate.uiFont(12.5, 400)
            }
            GateText {
                id: keyText
                objectName: "menuKey"
                visible: row.hint !== ""
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: row.hint
                textFormat: Text.PlainText
                color: Gate.text.disabled
                font: Gate.uiFont(12, 400)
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
                // The pointer lights the entry it is on, and the keys go on
                // from there. Resting on a submenu opens it; on another entry
                // of the same list, it closes the one open.
                onContainsMouseChanged: {
                    if (!containsMouse) {
                        if (row.inSub && menu.subCurrent === row.index)
                            menu.subCurrent = -1;
                        else if (!row.inSub && menu.current === row.index)
                            menu.current = -1;
                        return;
                    }
                    if (row.inSub) {
                        menu.walkingSub = true;
                        menu.subCurrent = row.usable ? row.index : -1;
                        return;
                    }
                    menu.walkingSub = false;
                    menu.current = row.usable ? row.index : -1;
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
        objectName: "menuList"
        property real atX: 0
        property real atY: 0
        property real flipX: 0
        visible: false
        z: 1000
        x: parent && atX + width > parent.width ? Math.max(0, flipX - width) : atX
        y: parent ? Math.max(0, Math.min(atY, parent.height - height)) : atY
        width: Math.max(menu.widest(column) + 8, menu.underAnchor && menu.anchor ? menu.anchor.width : 0)
        height: column.implicitHeight + 8
        radius: 8
        color: Gate.surface.panel
        border.color: Gate.over(Gate.line.strong, color)
        border.width: 1
        Accessible.role: Accessible.PopupMenu
        Keys.onPressed: event => menu.key(event)
        // The walking keys are the menu's while it is open, not the window's shortcuts.
        Keys.onShortcutOverride: event => event.accepted = menu.walks(event.key)
        // A click on a divider or the card's edge stays in the menu.
        MouseArea { anchors.fill: parent }
        Column {
            id: column
            x: 4
            y: 4
            Repeater {
                id: rows
                model: menu.shownEntries
                delegate: rowDelegate
            }
        }
    }
    Rectangle {
        id: sub
        objectName: "submenu"
        property real atX: 0
        property real atY: 0
        property real flipX: 0
        visible: false
        z: 1001
        x: parent && atX + width > parent.width ? Math.max(0, flipX - width) : atX
        y: parent ? Math.max(0, Math.min(atY, parent.height - height)) : atY
        width: menu.widest(subColumn) + 8
        height: subColumn.implicitHeight + 8
        radius: 8
        color: Gate.surface.panel
        border.color: Gate.over(Gate.line.strong, color)
        border.width: 1
        Accessible.role: Accessible.PopupMenu
        MouseArea { anchors.fill: parent }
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
