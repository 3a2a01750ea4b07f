import QtQuick
import QtQml

// Keeps the item that takes the keyboard in sight inside a scrolling view:
// a field reached with Tab below the fold scrolls up into view, with the
// least movement that shows it and a little room around it.
Item {
    id: follow
    // The scrolling view whose content holds the fields.
    property Item flickable
    // Or, for a view whose scrolling content comes and goes (panes, pages),
    // every scrolling view inside this item that holds the field, innermost
    // first, so nested scrollers each bring it into sight.
    property Item within
    property real margin: 12

    function holdsIn(outer, item) {
        for (let at = item; at; at = at.parent)
            if (at === outer)
                return true;
        return false;
    }
    function holds(view, item) {
        return holdsIn(view.contentItem, item);
    }
    function scrollers(item) {
        const found = [];
        for (let up = item ? item.parent : null; up && up !== within; up = up.parent)
            if (up.contentItem !== undefined && up.contentY !== undefined && up.contentHeight !== undefined)
                found.push(up);
        return found;
    }
    // A view given no size yet shows nothing: made before its window has
    // laid it out, a field that takes the keyboard as the form is made
    // would scroll the form as if the view were that small, and it would
    // open away from its top. The field is shown once the view has a size,
    // and again from where the view stood whenever the size changes, until
    // the keyboard moves on or the view is moved by anything else: a view
    // laid out in steps ends where its final size puts it.
    property Item waitingField: null
    property Item waitingView: null
    property point waitingFrom: Qt.point(0, 0)
    property bool placing: false
    function show(view, item) {
        if (!holds(view, item))
            return;
        if (view.height <= 0 || view.width <= 0) {
            if (waitingView !== view)
                waitingFrom = Qt.point(view.contentX, view.contentY);
            waitingField = item;
            waitingView = view;
            return;
        }
        place(view, item);
    }
    function place(view, item) {
        placing = true;
        const at = item.mapToItem(view.contentItem, 0, 0);
        if (view.contentHeight > view.height)
            view.contentY = nearest(at.y, item.height, view.contentY, view.height, view.originY, view.contentHeight);
        if (view.contentWidth > view.width)
            view.contentX = nearest(at.x, item.width, view.contentX, view.width, view.originX, view.contentWidth);
        placing = false;
    }
    // The least move of a view's start that shows the stretch from `start`,
    // `length` long, with the margin round it; a list's header starts before 0.
    function nearest(start, length, shown, size, origin, whole) {
        const top = start - margin;
        const bottom = top + Math.min(length + 2 * margin, size);
        const most = origin + Math.max(0, whole - size);
        if (top < shown)
            return Math.max(origin, top);
        if (bottom > shown + size)
            return Math.min(most, bottom - size);
        return shown;
    }
    function reveal(item) {
        if (!item)
            return;
        if (flickable) {
            show(flickable, item);
            following = item;
            followed = [flickable];
            return;
        }
        if (within && holdsIn(within, item)) {
            const views = scrollers(item);
            for (const view of views)
                show(view, item);
            following = item;
            followed = views;
        }
    }
    // Rows above the field can still be settling when it takes the keyboard
    // (a check of what the computer has ends, a line wraps anew): the field
    // is kept in sight as the content grows or shrinks, until the keyboard
    // moves on or the view is moved by anything else. A field taller than
    // its view is left where the one who types in it scrolls it.
    property Item following: null
    property var followed: []
    function stopFollowing() {
        following = null;
        followed = [];
    }
    function settled(view) {
        const item = following;
        if (!item || !hasKeyboard(item) || !holds(view, item))
            return stopFollowing();
        if (view.height <= 0 || item.height + 2 * margin > view.height)
            return;
        place(view, item);
    }
    Instantiator {
        model: follow.followed
        delegate: Connections {
            required property var modelData
            target: modelData
            // Content that shrinks moves a view standing near its end back
            // inside it before the new height is told: that move is the
            // view's own, not the reader's.
            property real heightSeen: modelData.contentHeight
            function onContentHeightChanged() {
                heightSeen = modelData.contentHeight;
                follow.settled(modelData);
            }
            function onContentYChanged() {
                if (!follow.placing && modelData.contentHeight === heightSeen)
                    follow.stopFollowing();
            }
        }
    }
    function stopWaiting() {
        waitingField = null;
        waitingView = null;
    }
    Connections {
        target: follow.waitingView
        function onHeightChanged() { follow.sized(); }
        function onWidthChanged() { follow.sized(); }
        function onContentYChanged() { if (!follow.placing) follow.stopWaiting(); }
        function onContentXChanged() { if (!follow.placing) follow.stopWaiting(); }
    }
    function sized() {
        const view = waitingView, item = waitingField;
        if (!view || view.height <= 0 || view.width <= 0)
            return;
        if (!item || !hasKeyboard(item) || !holds(view, item))
            return stopWaiting();
        placing = true;
        view.contentX = waitingFrom.x;
        view.contentY = waitingFrom.y;
        placing = false;
        place(view, item);
    }
    // Another window taking the keyboard gives it back to the same field:
    // the keyboard has not moved, and the view stays where the one who
    // reads left it.
    property Item focused: null
    property Item away: null
    function hasKeyboard(item) {
        return item.activeFocus || item === away;
    }
    Connections {
        target: follow.Window.window
        function onActiveFocusItemChanged() {
            const item = follow.Window.activeFocusItem;
            if (!item && !follow.Window.active) {
                follow.away = follow.focused;
                return;
            }
            const back = item && item === follow.away;
            follow.away = null;
            if (back)
                return;
            follow.focused = item;
            follow.stopWaiting();
            follow.stopFollowing();
            follow.reveal(item);
        }
    }
}
