import QtQuick
import QtQuick.Templates as T
import Korvessan.Kit

// The kit's popover: its content on a card beside its anchor, inside the
// window, on the edge asked for. It fades in over 0.22 s and out over 0.12 s
// on the settle curve, growing from and shrinking to 98 % about its point
// nearest the anchor's centre; with reduce motion it only fades, linearly.
//
// `presented` is the caller's wish. Escape or a click outside starts the fade
// out and emits `dismissed` at once, so the caller sets its property false;
// asking again during the fade turns it back. An anchor that goes away closes
// it at once. There is no arrow and no separate window.
//
// Its content is made anew as it opens and goes once it has finished
// closing, so each showing starts from the content's own first state; the
// closing fade still draws what was shown, and a fade turned back keeps it.
T.Popup {
    id: popover
    objectName: "Popover"
    // The item it hangs from: the one it is declared in, or the one its
    // `parent` names.
    readonly property Item anchor: parent
    property bool presented: false
    property string edge: "bottom"       // top, bottom, leading, trailing
    property real gap: 6
    signal dismissed
    default property Component body
    // The content while it is shown, else null.
    readonly property Item bodyItem: loader.item
    // The object name of the anchor's ancestor whose area it stays inside,
    // 8 points from its edges, however its card grows; empty for the window.
    property string within: ""
    // That ancestor's place in the window, found as the popover opens and
    // read again whenever its card changes size.
    property rect bounds: Qt.rect(0, 0, 0, 0)
    readonly property var boundsWindow: anchor ? anchor.Window.window : null
    readonly property bool bounded: bounds.width > 0 && bounds.height > 0 && boundsWindow !== null
    // The tallest card that fits there; a card that grows keeps within it.
    readonly property real roomHeight: bounded ? bounds.height - 16 : boundsWindow ? boundsWindow.height - 16 : 0
    function measure() {
        let area = null;
        for (let at = anchor; at && within !== ""; at = at.parent)
            if (at.objectName === within) {
                area = at;
                break;
            }
        if (!area) {
            bounds = Qt.rect(0, 0, 0, 0);
            return;
        }
        const place = area.mapToItem(null, 0, 0);
        bounds = Qt.rect(place.x, place.y, area.width, area.height);
    }
    onWidthChanged: measure()
    onHeightChanged: measure()
    // A window resized under an open card moves and sizes the room.
    Connections {
        target: popover.opened ? popover.boundsWindow : null
        function onWidthChanged() { popover.measure(); }
        function onHeightChanged() { popover.measure(); }
    }

    // The scale of the card, and the point it keeps still.
    property real zoom: 1
    // The point of the card nearest the anchor's centre, from where the
    // popover stands (its own scale left out).
    readonly property real originX: anchor ? Math.max(0, Math.min(width, anchor.width / 2 - x)) : 0
    readonly property real originY: anchor ? Math.max(0, Math.min(height, anchor.height / 2 - y)) : 0
    // Read at the start of every fade.
    property bool reduced: false
    // The fade's curve: the settle curve, or a straight line while reduce
    // motion holds. A curve given to an animation outlasts its type set to
    // linear, so the line is a Bézier too, its control points on the diagonal.
    readonly property var fadeCurve: reduced ? [0, 0, 0, 0, 1, 1] : [0.2, 0.8, 0.2, 1, 1, 1]
    // Set while the anchor is gone: the close takes no fade.
    property bool instant: false

    readonly property bool anchorInWindow: anchor !== null && anchor.Window.window !== null

    // True from the opening until the close has finished; `closing` while a
    // fade out runs towards a close.
    property bool showing: false
    // Where each fade starts: clear and small for a fresh showing, else where
    // the picture is.
    property real startOpacity: 0
    property real startZoom: 1
    property bool closing: false

    function sync() {
        if (presented) {
            if (anchorInWindow && (!showing || closing)) {
                closing = false;
                open();
            }
        } else if (showing && !closing) {
            closing = true;
            close();
        }
    }
    // Tells the caller on a later turn, never inside the popup's own change,
    // and only while the card is still going or gone: asked for again
    // meanwhile, the new showing is not dismissed by the word of the old.
    function tell() {
        if (presented && (!showing || closing))
            dismissed();
    }
    onPresentedChanged: sync()
    onAnchorInWindowChanged: sync()
    onParentChanged: {
        if (anchor === null && showing) {
            instant = true;
            closing = true;
            close();
        }
    }
    Component.onCompleted: sync()
    Component.onDestruction: {
        if (presented)
            dismissed();
    }
    onAboutToShow: {
        measure();
        // A fresh showing starts clear and small; a turned-back fade goes on
        // from where the picture is.
        startOpacity = showing ? opacity : 0;
        startZoom = showing ? zoom : (Gate.reducesMotion() ? 1 : 0.98);
        showing = true;
        reduced = Gate.reducesMotion();
    }
    onAboutToHide: {
        // Escape or a click outside closes it without asking: the fade runs
        // and the caller hears at once.
        closing = true;
        startOpacity = opacity;
        startZoom = zoom;
        reduced = Gate.reducesMotion();
        Qt.callLater(tell);
    }
    onClosed: {
        showing = false;
        closing = false;
        instant = false;
        zoom = 1;
        Qt.callLater(tell);
    }

    x: edge === "leading" ? -width - gap
        : edge === "trailing" ? (anchor ? anchor.width : 0) + gap
        : ((anchor ? anchor.width : 0) - width) / 2
    y: edge === "top" ? -height - gap
        : edge === "bottom" ? (anchor ? anchor.height : 0) + gap
        : ((anchor ? anchor.height : 0) - height) / 2
    margins: 8
    topMargin: bounded ? bounds.y + 8 : 8
    leftMargin: bounded ? bounds.x + 8 : 8
    rightMargin: bounded ? boundsWindow.width - bounds.x - bounds.width + 8 : 8
    bottomMargin: bounded ? boundsWindow.height - bounds.y - bounds.height + 8 : 8
    padding: 0
    modal: false
    focus: true
    // An anchor whose click opens and shuts the card: a press on it is left
    // to that click, which would open the card again after the press shut it.
    property bool anchorToggles: false
    closePolicy: T.Popup.CloseOnEscape
                 | (anchorToggles ? T.Popup.CloseOnPressOutsideParent : T.Popup.CloseOnPressOutside)
    implicitWidth: contentItem.implicitWidth
    implicitHeight: contentItem.implicitHeight

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: popover.startOpacity
            to: 1
            duration: 220
            easing.type: Easing.Bezier
            easing.bezierCurve: popover.fadeCurve
        }
        NumberAnimation {
            property: "zoom"
            from: popover.startZoom
            to: 1
            duration: 220
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.2, 0.8, 0.2, 1, 1, 1]
        }
    }
    exit: Transition {
        enabled: !popover.instant
        NumberAnimation {
            property: "opacity"
            from: popover.startOpacity
            to: 0
            duration: 120
            easing.type: Easing.Bezier
            easing.bezierCurve: popover.fadeCurve
        }
        NumberAnimation {
            property: "zoom"
            from: popover.startZoom
            to: popover.reduced ? 1 : 0.98
            duration: 120
            easing.type: Easing.Bezier
            easing.bezierCurve: [0.2, 0.8, 0.2, 1, 1, 1]
        }
    }

    background: null
    contentItem: Item {
        objectName: "Popover"
        implicitWidth: holder.childrenRect.width
        implicitHeight: holder.childrenRect.height
        transform: Scale {
            origin.x: popover.originX
            origin.y: popover.originY
            xScale: popover.zoom
            yScale: popover.zoom
        }
        Rectangle {
            objectName: "card"
            anchors.fill: parent
            radius: 10
            color: Gate.surface.raised
            GateShadow { blur: 16; offsetY: 8; color: Qt.rgba(0, 0, 0, 0.6); cornerRadius: 10 }
        }
        // The content's own fills take the card's corners; nothing else of
        // it is cut.
        RoundedClip {
            id: holder
            objectName: "popoverContent"
            anchors.fill: parent
            radius: 10
            clip: false
            Loader {
                id: loader
                objectName: "popoverBody"
                active: popover.showing
                focus: true
                sourceComponent: popover.body
            }
        }
        // The card's outline, over what it holds.
        Rectangle {
            objectName: "cardOutline"
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.color: Gate.line.strong
            border.width: 1
        }
    }
}
