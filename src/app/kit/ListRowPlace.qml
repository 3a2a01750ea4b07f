import QtQuick
import Korvessan.Kit

// A list view's row in a place of its own, which opens on the settle as the
// row comes and closes as it goes: the rows after it follow the place at
// every moment, a going row keeps its place until it has closed, and the row
// is cut at the foot of its place while it opens or closes, never drawn over
// the next. The place is the list's delegate and takes its one child's
// height; `presence` runs from 0 (gone) to 1 (in place), for the row to fade
// with. Rows that come while `opens` is off stand at once.
Item {
    id: place
    property bool opens: true
    property string motion: "settle"
    property real presence: 1
    readonly property Item content: children.length > 0 ? children[0] : null
    height: content ? content.height * presence : 0
    clip: presence < 1
    ListView.onAdd: {
        if (!opens)
            return;
        presence = 0;
        come.refresh();
        come.restart();
    }
    ListView.onRemove: {
        come.stop();
        goAway.refresh();
        leave.restart();
    }
    MotionAnimation {
        id: come
        motion: place.motion
        target: place
        property: "presence"
        to: 1
    }
    SequentialAnimation {
        id: leave
        PropertyAction { target: place; property: "ListView.delayRemove"; value: true }
        MotionAnimation {
            id: goAway
            motion: place.motion
            target: place
            property: "presence"
            to: 0
        }
        PropertyAction { target: place; property: "ListView.delayRemove"; value: false }
    }
}
