import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit

// A row's context menu: a note on the row, editing its cells, the kind of
// its sound, moving, adding after and taking it out. Opening it leaves the
// selection as it is.
Menu {
    id: menu
    required property var page
    property string rowID: ""
    property var facts: ({})
    function open(id) {
        rowID = id;
        facts = page.rowMenu(id);
    }

    MenuItem {
        text: "Note on This Row"
        onTriggered: menu.page.noteOnRow(menu.rowID)
    }
    MenuItem {
        text: "Edit Picture"
        onTriggered: menu.page.edit("picture", menu.rowID)
    }
    MenuItem {
        text: menu.facts.editSound || "Edit Words"
        onTriggered: menu.page.edit("sound", menu.rowID)
    }
    Menu {
        title: "Sound"
        MenuItem {
            readonly property var kind: (menu.facts.kinds || [])[0] || ({})
            text: kind.title || ""
            checkable: true
            checked: !!kind.on
            onTriggered: menu.page.chooseSoundKind(menu.rowID, kind.kind)
        }
        MenuItem {
            readonly property var kind: (menu.facts.kinds || [])[1] || ({})
            text: kind.title || ""
            checkable: true
            checked: !!kind.on
            onTriggered: menu.page.chooseSoundKind(menu.rowID, kind.kind)
        }
        MenuItem {
            readonly property var kind: (menu.facts.kinds || [])[2] || ({})
            text: kind.title || ""
            checkable: true
            checked: !!kind.on
            onTriggered: menu.page.chooseSoundKind(menu.rowID, kind.kind)
        }
        MenuItem {
            readonly property var kind: (menu.facts.kinds || [])[3] || ({})
            text: kind.title || ""
            checkable: true
            checked: !!kind.on
            onTriggered: menu.page.chooseSoundKind(menu.rowID, kind.kind)
        }
        MenuItem {
            readonly property var kind: (menu.facts.kinds || [])[4] || ({})
            text: kind.title || ""
            checkable: true
            checked: !!kind.on
            onTriggered: menu.page.chooseSoundKind(menu.rowID, kind.kind)
        }
        MenuSeparator {}
        MenuItem {
            text: "Their Own Words"
            checkable: true
            checked: !!menu.facts.ownWords
            enabled: !!menu.facts.ownWordsEnabled
            onTriggered: menu.page.setOwnWords(menu.rowID, !menu.facts.ownWords)
        }
    }
    MenuSeparator {}
    MenuItem {
        text: "Move Up"
        enabled: !!menu.facts.canMoveUp
        onTriggered: menu.page.moveRow(menu.rowID, -1)
    }
    MenuItem {
        text: "Move Down"
        enabled: !!menu.facts.canMoveDown
        onTriggered: menu.page.moveRow(menu.rowID, 1)
    }
    MenuItem {
        text: "Add a Row After"
        onTriggered: menu.page.addRowAfter(menu.rowID)
    }
    MenuSeparator {}
    MenuItem {
        text: "Take Out Row"
        palette.windowText: Gate.state.alert
        onTriggered: menu.page.removeRow(menu.rowID)
    }
}
