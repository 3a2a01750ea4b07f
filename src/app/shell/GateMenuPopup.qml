import QtQuick
import QtQuick.Templates as T
import Korvessan
import Korvessan.Kit

// A menu to choose from, in the kit's look: the entries drawn as the menu
// card under its anchor (the item it is declared in), the row under the
// pointer or reached with the arrow keys lit. A click or Return chooses an
// enabled item and reports its id; Escape or a click outside closes it.
T.Popup {
    id: menu
    objectName: "kitMenu"
    property var entries: []
    property real minWidth: 200
    // The lit row's position in `entries`; -1 for none.
    property int lit: -1
    readonly property alias card: card
    signal chosen(int id)

    function choosable(i) {
        const e = i >= 0 && i < entries.length ? entries[i] : null;
        return e !== null && e.kind === "item" && !e.disabled;
    }
    // The next choosable row from the lit one, by one step up or down,
    // going round at the ends; the lit row when there is no other.
    function step(by) {
        const n = entries.length;
        const from = lit >= 0 ? lit : by > 0 ? -1 : n;
        for (let k = 1; k <= n; ++k) {
            const i = (((from + by * k) % n) + n) % n;
            if (choosable(i)) {
                lit = i;
                return;
            }
        }
    }
    function choose(i) {
        if (!choosable(i))
            return;
        const id = entries[i].id;
        close();
        chosen(id);
    }

    x: 0
    y: parent ? parent.height + 4 : 0
    // As large as its card, so that the window's margins hold it in.
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    margins: 8
    padding: 0
    modal: false
    focus: true
    // A press on the anchor is the anchor's own: it closes the menu itself.
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
    onAboutToShow: lit = -1

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: (Gate.motionSetting, Gate.reducesMotion()) ? 0 : 120
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1
            to: 0
            duration: (Gate.motionSetting, Gate.reducesMotion()) ? 0 : 90
        }
    }

    background: null
    contentItem: Item {
        implicitWidth: card.width
        implicitHeight: card.height
        focus: true
        Accessible.role: Accessible.PopupMenu
        Keys.onUpPressed: menu.step(-1)
        Keys.onDownPressed: menu.step(1)
        Keys.onReturnPressed: menu.choose(menu.lit)
        Keys.onEnterPressed: menu.choose(menu.lit)
        Keys.onSpacePressed: menu.choose(menu.lit)

        GateMenuCard {
            id: card
            objectName: "kitMenuCard"
            entries: menu.entries
            minWidth: menu.minWidth
            // Never wider than the window, inside its margins.
            maxWidth: menu.parent && menu.parent.Window.window ? menu.parent.Window.width - 2 * menu.margins
                                                                : Number.POSITIVE_INFINITY
            litIndex: menu.lit
        }
        MouseArea {
            anchors.fill: card
            hoverEnabled: true
            onPositionChanged: mouse => {
                const i = card.rowAt(mouse.x, mouse.y);
                menu.lit = menu.choosable(i) ? i : -1;
            }
            onExited: menu.lit = -1
            onClicked: mouse => menu.choose(card.rowAt(mouse.x, mouse.y))
        }
    }
}
