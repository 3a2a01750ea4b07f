import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Dailies

// The menu of actions on one or more takes, opened at the pointer;
// "Move to Scene" holds the film's scenes as its submenu.
Item {
    id: takeMenu
    objectName: "takeMenu"
    required property var film
    // Opens the take where the menu was asked for.
    signal play(string id)
    readonly property DailiesTakeMenuModel menuModel: DailiesTakeMenuModel { film: takeMenu.film }

    // `point`: where the pointer was, in the anchor's coordinates.
    function popup(anchor, ids, point) {
        menuModel.ids = ids
        items.entries = menuModel.entries()
        items.anchor = anchor
        items.open(point)
    }

    GateMenu {
        id: items
        objectName: "takeMenuItems"
        onChosen: (id) => {
            if (typeof id === "object") {
                takeMenu.menuModel.pickScene(id.scene)
            } else if (takeMenu.menuModel.pick(id) === "play") {
                takeMenu.play(takeMenu.menuModel.ids[0])
            }
        }
    }
}
