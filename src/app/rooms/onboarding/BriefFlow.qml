import QtQuick

// Chips left to right, wrapping onto new rows: an item wider than the row
// starts a new one only when it isn't first on its row, and then overflows.
Item {
    id: flow
    property real spacing: 6
    // The form's model, whose `flow` places the items.
    required property var form
    implicitHeight: laidHeight
    property real laidHeight: 0

    function relayout() {
        const kids = [];
        // A repeater among the chips is visible but holds no room: no
        // spacing is kept for it.
        for (let i = 0; i < children.length; ++i)
            if (children[i].visible && !(children[i] instanceof Repeater)) kids.push(children[i]);
        const sizes = kids.map(k => ({ width: k.implicitWidth, height: k.implicitHeight }));
        const placed = form.flow(sizes, spacing, width);
        for (let i = 0; i < kids.length; ++i) {
            kids[i].x = placed[i].x;
            kids[i].y = placed[i].y;
            kids[i].width = kids[i].implicitWidth;
            kids[i].height = kids[i].implicitHeight;
        }
        laidHeight = placed[placed.length - 1].height;
    }
    onWidthChanged: relayout()
    onChildrenChanged: Qt.callLater(relayout)
    Component.onCompleted: Qt.callLater(relayout)
}
