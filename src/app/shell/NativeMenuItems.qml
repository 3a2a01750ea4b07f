import QtQuick
import Korvessan
import QtQuick.Controls.Basic

// A right-click menu from a list of entries: items with their check marks
// and shortcuts, headers as plain lines, separators and submenus. Choosing
// reports the entry's id (and the submenu entry's id) through `chosen`.
// Shortcuts only answer while the menu shows.
Menu {
    id: menu
    objectName: "nativeMenu"
    property var entries: []
    property int parentID: -1
    signal chosen(int id, int childID)

    onEntriesChanged: rebuild()
    Component.onCompleted: rebuild()

    function rebuild() {
        while (menu.count > 0) {
            const old = menu.takeItem(0)
            if (old) old.destroy()
        }
        for (let i = 0; i < entries.length; ++i) {
            const e = entries[i]
            if (e.kind === "separator") {
                menu.addItem(separatorItem.createObject(menu))
            } else if (e.kind === "header") {
                menu.addItem(headerItem.createObject(menu, { text: e.title }))
            } else if (e.kind === "submenu") {
                const sub = submenu.createObject(menu, { title: e.title, entries: e.entries, parentID: e.id })
                sub.enabled = !e.disabled
                sub.chosen.connect((id, child) => menu.chosen(sub.parentID, id))
                menu.addMenu(sub)
            } else {
                menu.addItem(choice.createObject(menu, { entry: e }))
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
                shortcut: menu.visible ? entry.shortcut : ""
                onTriggered: menu.chosen(entry.id, -1)
            }
        }
    }
    // A submenu is one of these menus, made when asked for: a type can't hold
    // an instance of itself.
    readonly property Component submenu: Qt.createComponent("NativeMenuItems.qml")
}
