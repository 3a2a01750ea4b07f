import QtQuick
import Korvessan
import Korvessan.Kit

// A card's context menu, the kit's, at the pointer: its items and which are
// enabled come from the screen's model.
Item {
    id: menu
    property var model                  // FilmsViewModel
    property string filmID
    property var items: []
    anchors.fill: parent

    // `x`, `y`: the pointer, in this item.
    function show(id, x, y) {
        filmID = id
        items = model.menuFor(id)
        list.entries = items.map(i => i.divider ? { "divider": true } : { "title": i.label, "disabled": !i.enabled })
        list.open(Qt.point(x, y))
    }

    GateMenu {
        id: list
        objectName: "cardMenu"
        anchor: menu
        onChosen: index => menu.model.menuChose(menu.filmID, menu.items[index].label)
    }
}
