import QtQuick
import Korvessan
import Korvessan.Kit
import QtQuick.Controls.Basic

// A menu from a list of entries, the menu bar's or a right-click's: items
// with their check marks and keys, headers as plain lines, separators and
// submenus, drawn as the kit's menu card in the application's dark colours
// (the platform's menu items draw neither the key text nor those colours).
// Choosing reports the entry's id (and the submenu entry's id) through
// `chosen`. Shortcuts only answer while the menu shows.
Menu {
    // Not `menu`: inside a MenuItem that name is the item's own menu, null
    // until the item is added and after it is taken.
    id: nativeMenu
    objectName: "nativeMenu"
    property var entries: []
    property int parentID: -1
    // The symbol on this menu's row in its parent, when it is a submenu.
    property string symbol: ""
    // A submenu of another menu, closed by Left.
    property bool isSubmenu: false
    signal chosen(int id, int childID)
    // Left or Right where no submenu opens or closes: a menu bar's menu
    // gives way to its neighbour.
    signal stepAside(int delta)

    // The menu is as wide as its widest row, the kit's menu width at least.
    readonly property real widest: {
        let w = 200 - leftPadding - rightPadding;
        for (let i = 0; i < count; ++i) {
            const row = itemAt(i);
            if (row) w = Math.max(w, row.implicitWidth);
        }
        return w;
    }

    padding: 5
    overlap: 5
    // Submenus' rows are made with the same look as the items.
    delegate: KitRow {
        objectName: "nativeSubmenu"
        symbol: subMenu && subMenu.symbol !== undefined ? subMenu.symbol : ""
    }

    contentItem: ListView {
        // The keys reach the rows' list first, the row under them or not.
        focus: true
        Keys.onPressed: event => nativeMenu.arrowKey(event)
        implicitWidth: nativeMenu.widest
        implicitHeight: contentHeight
        model: nativeMenu.contentModel
        interactive: Window.window ? contentHeight + nativeMenu.topPadding + nativeMenu.bottomPadding > Window.window.height : false
        clip: true
        spacing: 1
        currentIndex: nativeMenu.currentIndex
    }

    background: Item {
        implicitWidth: 200
        implicitHeight: 36
        GateShadow { blur: 16; offsetY: 8; color: Qt.rgba(0, 0, 0, 0.6); cornerRadius: 12 }
        Rectangle {
            objectName: "nativeMenuCard"
            anchors.fill: parent
            radius: 12
            color: Gate.surface.raised
            border.width: 1
            border.color: Gate.over(Gate.line.strong, color)
        }
    }

    // The arrow keys as a desktop menu answers them: Up and Down go round
    // the rows that can be chosen, Home and End to the first and last,
    // Right opens the lit row's submenu and Left closes a submenu.
    function choosable(i) {
        const row = nativeMenu.itemAt(i)
        return row !== null && row.enabled && row.objectName !== "nativeSeparator" && row.objectName !== "nativeHeader"
    }
    function light(from, delta) {
        const n = nativeMenu.count
        let i = from
        for (let k = 0; k < n; ++k) {
            i = i < 0 ? (delta > 0 ? 0 : n - 1) : ((i + delta) % n + n) % n
            if (choosable(i)) {
                nativeMenu.currentIndex = i
                return
            }
        }
    }
    function arrowKey(event) {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)) return
        const row = nativeMenu.itemAt(nativeMenu.currentIndex)
        switch (event.key) {
        case Qt.Key_Down:
            light(nativeMenu.currentIndex, 1)
            break
        case Qt.Key_Up:
            light(nativeMenu.currentIndex, -1)
            break
        case Qt.Key_Home:
            light(-1, 1)
            break
        case Qt.Key_End:
            light(-1, -1)
            break
        case Qt.Key_Right:
            if (row && row.subMenu && row.enabled) row.triggered()
            else nativeMenu.stepAside(1)
            break
        case Qt.Key_Left:
            if (nativeMenu.isSubmenu) nativeMenu.close()
            else nativeMenu.stepAside(-1)
            break
        default:
            return
        }
        event.accepted = true
    }

    // Entries given at creation are built once, when it completes.
    property bool made: false
    onEntriesChanged: if (made) rebuild()
    Component.onCompleted: {
        made = true
        rebuild()
    }

    function rebuild() {
        while (nativeMenu.count > 0) {
            // A submenu's row belongs to the menu: take the submenu itself.
            const row = nativeMenu.itemAt(0)
            const old = row && row.subMenu ? nativeMenu.takeMenu(0) : nativeMenu.takeItem(0)
            if (old) old.destroy()
        }
        for (let i = 0; i < entries.length; ++i) {
            const e = entries[i]
            if (e.kind === "separator") {
                nativeMenu.addItem(separatorItem.createObject(nativeMenu.contentItem))
            } else if (e.kind === "header") {
                nativeMenu.addItem(headerItem.createObject(nativeMenu.contentItem, { text: e.title }))
            } else if (e.kind === "submenu") {
                // By its file: a type cannot hold itself.
                const sub = Qt.createComponent("NativeMenuItems.qml").createObject(nativeMenu, { title: e.title, symbol: e.icon || "", entries: e.entries, parentID: e.id, isSubmenu: true })
                sub.enabled = !e.disabled
                sub.chosen.connect((id, child) => nativeMenu.chosen(sub.parentID, id))
                sub.stepAside.connect(delta => { if (delta > 0) nativeMenu.stepAside(delta) })
                nativeMenu.addMenu(sub)
            } else {
                nativeMenu.addItem(choice.createObject(nativeMenu.contentItem, { entry: e }))
            }
        }
    }

    // A row of the kit's menu card: the symbol or check mark, the title, and
    // the key (or a submenu's arrow) at the row's end; lit under the pointer
    // or the arrow keys, dimmed when it cannot be chosen.
    component KitRow: MenuItem {
        id: row
        property string key: subMenu ? "›" : ""
        property string symbol: ""
        property bool destructive: false
        readonly property bool disabled: !enabled
        readonly property bool lit: highlighted && enabled
        implicitWidth: 10 + 14 + 9 + titleText.implicitWidth + (key !== "" ? 24 + keyText.implicitWidth : 0) + 10
        implicitHeight: 26
        padding: 0
        indicator: null
        arrow: null
        background: Rectangle {
            radius: 6
            color: row.lit || (row.down && row.enabled) ? Gate.surface.hover : "transparent"
        }
        contentItem: Item {
            Item {
                x: 10
                width: 14
                height: 14
                anchors.verticalCenter: parent.verticalCenter
                KitIcon {
                    objectName: "nativeRowSymbol"
                    anchors.centerIn: parent
                    // A menu row's symbols are glyphs: the kit's pin is the map pin here.
                    symbol: row.checked ? "checkmark" : row.symbol === "mark" ? "mappin" : row.symbol
                    pixels: 12
                    color: row.destructive ? Gate.state.alert : row.checked ? Gate.text.primary : Gate.text.tertiary
                    opacity: row.enabled ? 1 : 0.5
                }
            }
            GateText {
                id: titleText
                objectName: "nativeItemTitle"
                x: 33
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: row.text
                font: Gate.uiFont(13, Font.Normal)
                color: !row.enabled ? Gate.text.disabled : row.destructive ? Gate.state.alert : Gate.text.primary
            }
            GateText {
                id: keyText
                objectName: "nativeItemKey"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                visible: row.key !== ""
                textFormat: Text.PlainText
                text: row.key
                font: Gate.uiFont(12, Font.Normal)
                color: Gate.text.disabled
                opacity: row.enabled ? 1 : 0.6
            }
        }
    }

    Component {
        id: separatorItem
        MenuSeparator {
            objectName: "nativeSeparator"
            padding: 0
            contentItem: Item {
                implicitWidth: 12
                implicitHeight: 9
                Rectangle {
                    x: 6
                    y: 4
                    width: parent.width - 12
                    height: 1
                    color: Gate.line.subtle
                }
            }
        }
    }
    Component {
        id: headerItem
        MenuItem {
            id: header
            objectName: "nativeHeader"
            enabled: false
            padding: 0
            indicator: null
            arrow: null
            background: null
            implicitWidth: label.implicitWidth + 20
            implicitHeight: label.implicitHeight + 10
            contentItem: Item {
                SectionLabel {
                    id: label
                    x: 10
                    y: 6
                    text: header.text
                }
            }
        }
    }
    Component {
        id: choice
        KitRow {
            property var entry
            objectName: "nativeItem"
            enabled: !entry.disabled
            key: entry.key || ""
            symbol: entry.icon || ""
            destructive: entry.destructive || false
            action: Action {
                text: entry.title
                checkable: entry.checked
                checked: entry.checked
                enabled: !entry.disabled
                shortcut: nativeMenu.visible ? entry.shortcut : ""
                // The menu goes before what it chose runs: a panel that waits
                // for its answer would otherwise keep it drawn behind it.
                onTriggered: {
                    const id = entry.id;
                    nativeMenu.dismiss();
                    nativeMenu.chosen(id, -1);
                }
            }
        }
    }
}
