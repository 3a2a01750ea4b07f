import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Dailies

// The menu of actions on one or more takes, opened at the pointer;
// "Move to Scene" opens the film's scenes as a second list in its place.
Item {
    id: takeMenu
    objectName: "takeMenu"
    required property var film
    // Opens the take where the menu was asked for.
    signal play(string id)
    readonly property DailiesTakeMenuModel menuModel: DailiesTakeMenuModel { film: takeMenu.film }

    // `point`: where the pointer was, in the anchor's coordinates.
    property var point
    function popup(anchor, ids, point) {
        menuModel.ids = ids
        const entries = menuModel.entries()
        items.titles = entries.map(e => e.title)
        items.enabledFlags = entries.map(e => e.enabled)
        items.anchor = anchor
        takeMenu.point = point
        items.open(point)
    }

    GateMenu {
        id: items
        objectName: "takeMenuItems"
        onPicked: (index) => {
            items.close()
            const asked = takeMenu.menuModel.pick(index)
            if (asked === "play") {
                takeMenu.play(takeMenu.menuModel.ids[0])
            } else if (asked === "move") {
                const scenes = takeMenu.menuModel.sceneEntries()
                sceneItems.titles = scenes.map(e => e.title)
                sceneItems.enabledFlags = scenes.map(e => e.enabled)
                sceneItems.anchor = items.anchor
                sceneItems.open(takeMenu.point)
            }
        }
    }
    GateMenu {
        id: sceneItems
        objectName: "takeMenuScenes"
        onPicked: (index) => {
            sceneItems.close()
            takeMenu.menuModel.pickScene(index)
        }
    }
}
