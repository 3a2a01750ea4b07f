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
    default property alias body: holder.data

    // The scale of the card, and the point it keeps still.
    property real zoom: 1
    property real originX: 0
    property real originY: 0
    // Read at the start of every fade.
    property bool reduced: false
    // Set while the anchor is gone: the close takes no fade.
    property bool instant: false

    readonly property bool anchorInWindow: anchor !== null && anchor.Window.window !== null

    function sync() {
        if (presented) {
            if (anchorInWindow && (!visible || !opened))
                open();
        } else if (visible && opened) {
            close();
        }
    }
    // The point of the card nearest the anchor's centre, from where the
    // popover is asked to stand (the card's own scale left out).
    function aim() {
        reduced = Gate.reducesMotion();
        if (!anchor)
            return;
        originX = Math.max(0, Math.min(width, anchor.width / 2 - x));
        originY = Math.max(0, Math.min(height, anchor.height / 2 - y));
    }

    onPresentedChanged: sync()
    onAnchorInWindowChanged: sync()
    onParentChanged: {
        if (anchor === null && visible) {
            instant = true;
            close();
        }
    }
    Component.onCompleted: sync()
    Component.onDestruction: {
        if (presented)
            dismissed();
    }
    onAboutToShow: {
        // A fresh showing starts clear and small; a turned-back fade goes on
        // from where the picture is.
        if (!visible) {
            opacity = 0;
            zoom = Gate.reducesMotion() ? 1 : 0.98;
        }
        aim();
    }
    onAboutToHide: {
        aim();
        if (presented)
            dismissed();
    }
    onClosed: {
        instant = false;
        zoom = 1;
        if (presented)
            dismissed();
    }

    x: edge === "leading" ? -width - gap
        : edge === "trailing" ? (anchor ? anchor.width : 0) + gap
        : ((anchor ? anchor.width : 0) - width) / 2
    y: edge === "top" ? -height - gap
        : edge === "bottom" ? (anchor ? anchor.height : 0) + gap
        : ((anchor ? anchor.height : 0) - height) / 2
    margins: 8
    padding: 0
    modal: false
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    implicitWidth: contentItem.implicitWidth
    implicitHeight: contentItem.implicitHeight

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            to: 1
            duration: 220
            easing.type: popover.reduced ? Easing.Linear : Easing.Bezier
            easing.bezierCurve: [0.2, 0.8, 0.2, 1, 1, 1]
        }
        NumberAnimation {
            property: "zoom"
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
            to: 0
            duration: 120
            easing.type: popover.reduced ? Easing.Linear : Easing.Bezier
            easing.bezierCurve: [0.2, 0.8, 0.2, 1, 1, 1]
        }
        NumberAnimation {
            property: "zoom"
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
            border.color: Gate.line.strong
            border.width: 1
            GateShadow { blur: 16; offsetY: 8; color: Qt.rgba(0, 0, 0, 0.6); cornerRadius: 10 }
        }
        Item {
            id: holder
            anchors.fill: parent
        }
    }
}
