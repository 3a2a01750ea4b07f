import QtQuick

// Keeps the item that takes the keyboard in sight inside a scrolling view:
// a field reached with Tab below the fold scrolls up into view, with the
// least movement that shows it and a little room around it.
Item {
    id: follow
    // The scrolling view whose content holds the fields.
    property Item flickable
    property real margin: 12

    function holds(item) {
        for (let at = item; at; at = at.parent)
            if (at === follow.flickable.contentItem)
                return true;
        return false;
    }
    function reveal(item) {
        if (!flickable || !item || !holds(item))
            return;
        const top = item.mapToItem(flickable.contentItem, 0, 0).y - margin;
        const bottom = top + Math.min(item.height + 2 * margin, flickable.height);
        const most = Math.max(0, flickable.contentHeight - flickable.height);
        if (top < flickable.contentY)
            flickable.contentY = Math.max(0, top);
        else if (bottom > flickable.contentY + flickable.height)
            flickable.contentY = Math.min(most, bottom - flickable.height);
    }
    Connections {
        target: follow.Window.window
        function onActiveFocusItemChanged() {
            follow.reveal(follow.Window.activeFocusItem);
        }
    }
}
