import QtQuick

// Keeps a scrolling view at its beginning while its head settles. A list
// lays out while its header is still short and keeps that place when the
// header grows (its beginning moves up, before 0), so it would open with its
// head out of sight; a view that stood at its beginning is taken to the new
// one. A view scrolled away from its head stays where it is.
QtObject {
    id: hold
    // The list or scroll view.
    property Flickable flickable
    // Where the view began when last looked at.
    property real lastTop: 0

    function beginning() {
        return flickable.originY - flickable.topMargin;
    }
    function follow() {
        if (!flickable)
            return;
        const now = beginning();
        if (now !== lastTop && Math.abs(flickable.contentY - lastTop) < 0.5 && !flickable.moving)
            flickable.contentY = now;
        lastTop = now;
    }
    onFlickableChanged: if (flickable) lastTop = beginning()

    readonly property Connections watch: Connections {
        target: hold.flickable
        function onOriginYChanged() { hold.follow(); }
        function onTopMarginChanged() { hold.follow(); }
    }
}
