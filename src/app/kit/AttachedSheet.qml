import QtQuick
import Korvessan.Kit

// The frame of a modal sheet: a scrim over the whole window and a dark panel,
// hanging from under the 52-point titlebar with square top corners, or
// centred. A click on the scrim or Escape with focus inside asks the caller
// to close it (`dismiss`); the frame closes nothing itself and handles no
// Return key. It fades in when it comes, with the motion the host puts it up
// with (`motion`; none where the host's own presence fades it in and out),
// and takes the keyboard, also when it opens by itself, giving it back to
// where it was once it goes.
FocusScope {
    id: sheet
    property real sheetWidth: 520
    property bool center: false
    // How far below the window's top a hanging sheet starts.
    property real hangAt: 52
    // The scrim leaves this much of the window's top uncovered, so the
    // titlebar and banners there stay reachable.
    property real scrimTop: 0
    // The panel's accessible name; it is announced as a modal dialog.
    property string accessibleName
    property string motion: "settle"
    signal dismiss
    default property alias content: body.data

    anchors.fill: parent
    focus: true
    // Tab walks the sheet's fields and controls from the first, even before one holds the keyboard.
    readonly property bool tabForm: true
    // The window's own keys (its main button's) stand back while the keyboard is in here.
    readonly property bool modalSheet: true
    Keys.onEscapePressed: sheet.dismiss()

    // Where the keyboard was before the sheet came.
    property Item returnFocus: null
    function takeKeyboard() {
        // A field the content focused as it came keeps it: the scope hands
        // the keyboard to its focused child.
        if (!sheet.activeFocus) sheet.forceActiveFocus();
    }

    opacity: 0
    Component.onCompleted: {
        opacity = 1;
        const before = Window.activeFocusItem;
        // Come in place of a sheet still on its way out, the keyboard goes
        // back where that one found it, not into the sheet that is going.
        const going = sheet.sheetHolding(before);
        returnFocus = going ? going.returnFocus : before && !sheet.holds(before) ? before : null;
        // After the content has made itself, so a field it focuses is kept.
        Qt.callLater(sheet.takeKeyboard);
    }
    Component.onDestruction: {
        const item = returnFocus;
        returnFocus = null;
        // A sheet that came in over this one keeps the keyboard it took.
        if (item && item.visible && !sheet.sheetHolding(sheet.Window.activeFocusItem)) item.forceActiveFocus();
    }
    // Another sheet the item lies in, else null.
    function sheetHolding(item) {
        for (let at = item; at; at = at.parent)
            if (at !== sheet && at.modalSheet === true && at.returnFocus !== undefined) return at;
        return null;
    }
    function holds(item) {
        for (let at = item; at; at = at.parent)
            if (at === sheet) return true;
        return false;
    }
    // Whether the sheet is drawn over the item: below their nearest common
    // ancestor, the sheet's side stacks above the item's, and the item lies
    // where the scrim is.
    function covers(item) {
        const mine = [];
        for (let at = sheet; at; at = at.parent) mine.push(at);
        let below = null;
        for (let at = item; at; below = at, at = at.parent) {
            const i = mine.indexOf(at);
            if (i < 0) continue;
            const over = i > 0 ? mine[i - 1] : null;
            if (!over || !below) return false;
            const kids = at.children;
            const above = over.z !== below.z ? over.z > below.z
                                             : Array.prototype.indexOf.call(kids, over) > Array.prototype.indexOf.call(kids, below);
            return above && item.mapToItem(sheet, 0, item.height).y > sheet.scrimTop;
        }
        return false;
    }
    // A view under the sheet that takes the keyboard as it builds itself (a
    // room laid out anew behind it) gives it back: while the sheet shows,
    // Escape and the arrows are the sheet's.
    Connections {
        target: sheet.Window.window
        function onActiveFocusItemChanged() {
            const item = sheet.Window.activeFocusItem;
            if (item && sheet.visible && !sheet.holds(item) && sheet.covers(item)) Qt.callLater(sheet.takeBack);
        }
    }
    function takeBack() {
        const item = sheet.Window.activeFocusItem;
        if (item && sheet.visible && !sheet.holds(item) && sheet.covers(item)) sheet.forceActiveFocus();
    }
    MotionBehavior on opacity {
        enabled: sheet.motion !== ""
        motion: sheet.motion || "settle"
    }

    Rectangle {
        objectName: "scrim"
        y: sheet.scrimTop
        width: parent.width
        height: Math.max(0, parent.height - sheet.scrimTop)
        color: Gate.surface.scrim
        Accessible.ignored: true
        MouseArea {
            anchors.fill: parent
            // The pointer rests on the sheet now, not on what it covers: a
            // tooltip shown there goes. A right click opens no menu of
            // what lies under it.
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: mouse => { if (mouse.button === Qt.LeftButton) sheet.dismiss() }
        }
    }

    Item {
        id: panel
        objectName: "panel"
        width: sheet.sheetWidth
        height: body.implicitHeight
        x: (sheet.width - width) / 2
        y: sheet.center ? (sheet.height - height) / 2 : sheet.hangAt
        Accessible.role: Accessible.Dialog
        Accessible.name: sheet.accessibleName

        // Cast from the panel's own shape: a hanging sheet's square top casts square.
        GateShadow {
            objectName: "panelShadow"
            blur: 40
            offsetY: 30
            color: Qt.rgba(0, 0, 0, 0.9)
            cornerRadius: 14
            topRadius: sheet.center ? 14 : 0
        }
        // The panel's own clicks never reach the scrim.
        MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.LeftButton | Qt.RightButton }
        // A hanging sheet's square top corners: the rounded shape reaches 14
        // points above the panel and is cut off there.
        Item {
            anchors.fill: parent
            clip: true
            Rectangle {
                objectName: "ground"
                y: sheet.center ? 0 : -14
                width: parent.width
                height: parent.height - y
                radius: 14
                color: Gate.surface.ground
            }
        }
        // The body is cut to the panel's shape: square on top where the
        // sheet hangs, rounded by 14 at the foot. The kit's fills and
        // pictures inside it take the curve of the corners they reach.
        RoundedClip {
            objectName: "bodyClip"
            width: parent.width
            height: body.implicitHeight
            radius: 14
            topRadius: sheet.center ? 14 : 0
            Column {
                id: body
                objectName: "body"
                width: parent.width
            }
        }
        // The panel's edge, a line drawn over the body inside the same shape.
        Item {
            anchors.fill: parent
            clip: true
            Rectangle {
                objectName: "edge"
                y: sheet.center ? 0 : -14
                width: parent.width
                height: parent.height - y
                radius: 14
                color: "transparent"
                border.color: Gate.line.strong
                border.width: 1
            }
            Rectangle {
                visible: !sheet.center
                width: parent.width
                height: 1
                color: Gate.line.strong
            }
        }
    }
}
