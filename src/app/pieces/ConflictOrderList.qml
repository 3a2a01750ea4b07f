import QtQuick
import Korvessan
import Korvessan.Kit

// The conflict order as numbered rows, highest first. A row is dragged onto
// another, moved with Alt+Up/Alt+Down while focused, or through its
// accessible increment/decrement and its "Move up"/"Move down" menu. Every
// change is written through `order` at once, all five kinds.
Item {
    id: list
    objectName: "conflictOrderList"
    // The preference behind the list (a WhoEditsModel).
    required property var order
    // The kind whose row is being dragged; a drop anywhere on the list clears it.
    property string dragging: ""
    // The kind whose row holds the keyboard focus.
    property string focused: ""
    readonly property int count: rows.count
    width: 416
    height: rows.count * 34

    function move(kind, step) { return order.moveConflict(kind, step); }
    function drop(text, target) {
        const accepted = order.dropConflict(text, target);
        dragging = "";
        return accepted;
    }

    // Kept in step with the stored order by moves, so the rows slide to their
    // places and the focused row keeps its focus.
    ListModel { id: rows }
    function sync() {
        // Whether the rows slide is read as they move, so reduce motion
        // turned on or off while the list shows holds from the next move.
        slide = list.slideLength();
        const kinds = order.conflictKinds;
        if (rows.count !== kinds.length) {
            rows.clear();
            for (const k of kinds) rows.append(k);
            return;
        }
        for (let i = 0; i < kinds.length; ++i) {
            let j = i;
            while (j < rows.count && rows.get(j).kind !== kinds[i].kind) ++j;
            if (j < rows.count && j !== i) rows.move(j, i, 1);
        }
    }
    Component.onCompleted: sync()
    Connections {
        target: list.order
        function onChanged() { list.sync(); }
    }

    // How long a row slides, in milliseconds: the settle's, none at all
    // while motion is reduced.
    function slideLength() { return Gate.reducesMotion() ? 0 : Gate.animation("settle").duration; }
    property int slide: slideLength()

    ListView {
        id: view
        anchors.fill: parent
        interactive: false
        spacing: 0
        model: rows
        move: MotionTransition { kind: "displaced"; enabled: list.slide > 0 }
        moveDisplaced: MotionTransition { kind: "displaced"; enabled: list.slide > 0 }
        delegate: FocusScope {
            id: entry
            required property string kind
            required property string title
            required property string description
            required property int index
            objectName: "conflictRow-" + kind
            width: view.width
            height: 34
            z: grab.active ? 1 : 0
            activeFocusOnTab: true
            onActiveFocusChanged: {
                if (activeFocus) list.focused = kind;
                else if (list.focused === kind) list.focused = "";
            }
            readonly property bool lit: list.dragging === kind || list.focused === kind
            readonly property string spoken: title + ", " + (index + 1) + " of " + list.count

            function moveUp() { return list.move(kind, -1); }
            function moveDown() { return list.move(kind, +1); }

            Keys.onPressed: event => {
                if ((event.modifiers & Qt.AltModifier) && event.key === Qt.Key_Up) {
                    entry.moveUp();
                    event.accepted = true;
                } else if ((event.modifiers & Qt.AltModifier) && event.key === Qt.Key_Down) {
                    entry.moveDown();
                    event.accepted = true;
                } else {
                    event.accepted = false;
                }
            }

            Accessible.role: Accessible.ListItem
            Accessible.name: spoken
            Accessible.description: description
            Accessible.focusable: true
            // Incrementing lowers the kind's rank by one place.
            Accessible.onIncreaseAction: entry.moveDown()
            Accessible.onDecreaseAction: entry.moveUp()

            // Cut to the rounded card the list stands in, where it stands in one.
            ClippedFill {
                objectName: "conflictRowLit"
                anchors.fill: parent
                visible: entry.lit
                color: Gate.surface.hover
            }
            // Comes and goes with the order's settle as the row leaves or
            // takes the first place.
            SystemHairline {
                objectName: "conflictRowHairline"
                anchors.top: parent.top
                opacity: entry.index > 0 ? 1 : 0
                visible: opacity > 0
                MotionBehavior on opacity { enabled: list.slide > 0; motion: "settle" }
            }
            Row {
                id: face
                x: 8
                width: parent.width - 8 - 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Accessible.ignored: true
                KitIcon {
                    objectName: "gripSymbol"
                    font.weight: Font.Medium
                    symbol: "line.3.horizontal"
                    pixels: 11
                    color: Gate.text.disabled
                    anchors.verticalCenter: parent.verticalCenter
                }
                GateText {
                    objectName: "conflictPlace"
                    width: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: String(entry.index + 1)
                    textFormat: Text.PlainText
                    font: Gate.uiFont(11, 600, true)
                    color: Gate.text.disabled
                }
                GateText {
                    objectName: "conflictKindName"
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.title
                    textFormat: Text.PlainText
                    font: Gate.font.body
                    color: Gate.text.primary
                }
                Item {
                    width: Math.max(8, face.width - x - face.spacing - describe.implicitWidth)
                    height: 1
                }
                GateText {
                    id: describe
                    objectName: "conflictKindDescription"
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.description
                    textFormat: Text.PlainText
                    font: Gate.uiFont(11.5, 400)
                    color: Gate.text.tertiary
                }
            }

            // What follows the pointer: the kind's name on a small pop
            // surface, carrying the raw value as text.
            Item {
                id: preview
                objectName: "conflictDragPreview"
                visible: grab.active
                width: previewName.implicitWidth + 16
                height: previewName.implicitHeight + 16
                SystemPopBackground {
                    anchors.fill: parent
                    radius: 8
                }
                Drag.active: grab.active
                Drag.keys: ["text/plain"]
                readonly property string dragText: entry.kind
                Drag.mimeData: ({ "text/plain": dragText })
                Drag.hotSpot.x: width / 2
                Drag.hotSpot.y: height / 2
                GateText {
                    id: previewName
                    x: 8
                    y: 8
                    text: entry.title
                    textFormat: Text.PlainText
                    font: Gate.font.body
                    color: Gate.text.primary
                }
                onVisibleChanged: if (visible) list.dragging = entry.kind
            }
            DragHandler {
                id: grab
                target: preview
                onActiveChanged: {
                    if (active) return;
                    preview.Drag.drop();
                    preview.x = 0;
                    preview.y = 0;
                }
            }
            TapHandler {
                acceptedButtons: Qt.LeftButton
                onTapped: entry.forceActiveFocus()
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: { entry.forceActiveFocus(); list.openMenu(entry); }
            }
            DropArea {
                objectName: "conflictDrop-" + entry.kind
                anchors.fill: parent
                keys: ["text/plain"]
                onDropped: drop => {
                    // A drag within the window hands over no mime data of
                    // its own: its text is read from the preview that carries it.
                    const text = drop.hasText ? drop.text
                               : drop.source && drop.source.dragText !== undefined ? drop.source.dragText : "";
                    if (text === "") return;
                    drop.accept();
                    list.drop(text, entry.kind);
                }
            }
        }
    }

    // The row's menu, drawn inside the list: a menu of the window's own would
    // sit outside the popover holding the list, and a click on it close that.
    property string menuKind: ""
    property int menuPlace: -1
    function openMenu(row) {
        menuKind = row.kind;
        menuPlace = row.index;
        rowMenu.y = Math.max(0, Math.min(row.y + row.height - 4, height - rowMenu.height));
    }
    MouseArea {
        anchors.fill: parent
        z: 9
        visible: list.menuKind !== ""
        acceptedButtons: Qt.AllButtons
        onPressed: list.menuKind = ""
    }
    Rectangle {
        id: rowMenu
        objectName: "conflictRowMenu"
        z: 10
        visible: list.menuKind !== ""
        x: list.width - width - 12
        width: Math.max(120, entries.implicitWidth + 8)
        height: entries.implicitHeight + 8
        radius: 8
        color: Gate.surface.panel
        border.color: Gate.over(Gate.line.strong, color)
        border.width: 1
        Column {
            id: entries
            x: 4
            y: 4
            Repeater {
                model: [{ title: "Move up", step: -1 }, { title: "Move down", step: 1 }]
                Rectangle {
                    required property var modelData
                    readonly property bool usable: modelData.step < 0 ? list.menuPlace > 0
                                                                       : list.menuPlace < list.count - 1
                    width: rowMenu.width - 8
                    height: 24
                    radius: 5
                    color: pick.containsMouse && usable ? Gate.surface.hover : "transparent"
                    GateText {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData.title
                        textFormat: Text.PlainText
                        color: parent.usable ? Gate.text.primary : Gate.text.disabled
                        font: Gate.uiFont(12.5, 400)
                    }
                    MouseArea {
                        id: pick
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            if (!parent.usable) return;
                            const kind = list.menuKind;
                            list.menuKind = "";
                            list.move(kind, parent.modelData.step);
                        }
                    }
                }
            }
        }
    }
}
