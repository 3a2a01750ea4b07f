import QtQuick
import Korvessan
import QtQuick.Controls.Basic

// A right-click menu from a list of entries: items with their check marks
// and shortcuts, headers as plain lines, separators and submenus. Choosing
// reports the entry's id (and the submenu entry's id) through `chosen`.
// Shortcuts only answer while the menu shows.
Menu {
    // Not `menu`: inside a MenuItem that name is the item's own menu, null
    // until the item is added and after it is taken.
    id: nativeMenu
    objectName: "nativeMenu"
    property var entries: []
    property int parentID: -1
    signal chosen(int id, int childID)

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
                const sub = Qt.createComponent("NativeMenuItems.qml").createObject(nativeMenu, { title: e.title, entries: e.entries, parentID: e.id })
                sub.enabled = !e.disabled
                sub.chosen.connect((id, child) => nativeMenu.chosen(sub.parentID, id))
                nativeMenu.addMenu(sub)
            } else {
                nativeMenu.addItem(choice.createObject(nativeMenu.contentItem, { entry: e }))
            }
        }
    }

    Component {
        id: separatorItem
        MenuSeparator {}
    }
    Component {
        id: headerItem
        MenuItem { enabled: false }
    }
    Component {
        id: choice
        MenuItem {
            property var entry
            objectName: "nativeItem"
            enabled: !entry.disabled
            // The pin is shown as the map pin natively.
            icon.name: entry.checked ? "checkmark" : entry.icon === "mark" ? "mappin" : entry.icon
            action: Action {
                text: entry.title
                checkable: entry.checked
                checked: entry.checked
                enabled: !entry.disabled
                shortcut: nativeMenu.visible ? entry.shortcut : ""
                onTriggered: nativeMenu.chosen(entry.id, -1)
            }
        }
    }
}
