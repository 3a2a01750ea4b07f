import QtQuick
import Korvessan
import Korvessan.Kit

// The one question over the window: a centred kit panel over a scrim, with
// its title, its sentence, an optional field and read-only text, and its
// buttons, the first (the default, Return) at the trailing end and the last
// (Escape) at the leading end. While it shows, it holds the keyboard: no
// shortcut of the window below runs. Its state is `alerts`.
FocusScope {
    id: alertLayer
    objectName: "desktopAlert"
    property var alerts: null
    // Another window than the main one, over which this view draws the
    // alerts asked while that window has the keyboard; none for the main
    // window's view, which draws the rest.
    property var hostWindow: null
    readonly property bool shown: alerts !== null && alerts.shown
                                  && (hostWindow ? alerts.host === hostWindow : alerts.host === null)
    // Where the keyboard was before the alert came, to give it back.
    property Item returnFocus: null

    visible: shown
    enabled: shown

    onAlertsChanged: attach()
    Component.onCompleted: attach()
    Component.onDestruction: {
        if (!alerts) return;
        if (hostWindow) alerts.removeHost(hostWindow);
        else alerts.viewAttached = false;
    }
    function attach() {
        if (!alerts) return;
        if (!hostWindow) alerts.viewAttached = true;
        else if (hostWindow.visible) alerts.addHost(hostWindow);
    }
    Connections {
        target: alertLayer.hostWindow
        function onVisibleChanged() {
            if (!alertLayer.alerts) return;
            if (alertLayer.hostWindow.visible) alertLayer.alerts.addHost(alertLayer.hostWindow);
            else alertLayer.alerts.removeHost(alertLayer.hostWindow);
        }
    }

    onShownChanged: {
        if (shown) {
            const item = Window.activeFocusItem;
            returnFocus = item && !alertLayer.holds(item) ? item : null;
            takeKeyboard();
        } else {
            const item = returnFocus;
            returnFocus = null;
            if (item) item.forceActiveFocus();
        }
    }
    // A second alert in line keeps the keyboard on the alert, field first.
    Connections {
        target: alertLayer.alerts
        function onChanged() {
            if (alertLayer.shown) Qt.callLater(alertLayer.takeKeyboard);
        }
    }
    function holds(item) {
        for (let at = item; at; at = at.parent)
            if (at === alertLayer) return true;
        return false;
    }
    // A field comes with its text selected, so what is typed replaces it;
    // once the director has typed, the keyboard coming back leaves it be.
    property bool fieldEdited: false
    readonly property string shownAlert: alertLayer.shown ? alertLayer.alerts.title + "\n" + alertLayer.alerts.message : ""
    onShownAlertChanged: fieldEdited = false
    function takeKeyboard() {
        if (!alertLayer.shown) return;
        if (alertLayer.alerts.hasField) {
            fieldInput.forceActiveFocus();
            // Once the field holds the alert's text.
            Qt.callLater(alertLayer.selectField);
        } else {
            alertLayer.forceActiveFocus();
        }
    }
    function selectField() {
        if (alertLayer.shown && !alertLayer.fieldEdited && fieldInput.activeFocus) fieldInput.selectAll();
    }

    Keys.onShortcutOverride: event => event.accepted = true
    Keys.onReturnPressed: alertLayer.alerts.confirm()
    Keys.onEnterPressed: alertLayer.alerts.confirm()
    Keys.onEscapePressed: alertLayer.alerts.cancel()
    Keys.onPressed: event => event.accepted = true

    Rectangle {
        objectName: "desktopAlertScrim"
        anchors.fill: parent
        color: Gate.surface.scrim
        // Clicks and the wheel stop here.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            // Hovering too: the control under the alert loses the pointer,
            // and its tooltip goes.
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }
    }

    Item {
        id: panel
        objectName: "desktopAlertPanel"
        // Read-only text takes a box 420 wide, inside the panel's 22 a side.
        width: alertLayer.shown && alertLayer.alerts.hasAccessory ? 420 + 44 : 440
        height: body.implicitHeight
        anchors.centerIn: parent

        GateShadow { blur: 40; offsetY: 30; color: Qt.rgba(0, 0, 0, 0.9); cornerRadius: 14 }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: Gate.surface.ground
            border.color: Gate.over(Gate.line.strong, color)
            border.width: 1
        }

        Column {
            id: body
            width: parent.width

            SheetHeader {
                objectName: "desktopAlertHeader"
                title: alertLayer.shown ? alertLayer.alerts.title : ""
                subtitle: alertLayer.shown && alertLayer.alerts.message !== "" ? alertLayer.alerts.message : undefined
            }

            Item {
                id: fieldRow
                objectName: "desktopAlertField"
                visible: alertLayer.shown && alertLayer.alerts.hasField
                // A time is short, and read in figures of even width.
                readonly property bool time: alertLayer.shown && alertLayer.alerts.timeField === true
                readonly property real fieldHeight: time ? 24 : 30
                readonly property font fieldFont: time ? Gate.uiFont(13, 400, true) : Gate.font.body
                width: parent.width
                height: visible ? fieldHeight + 14 : 0
                GateFieldBackground {
                    id: fieldBox
                    objectName: "desktopAlertFieldBox"
                    x: 22
                    y: 6
                    width: fieldRow.time ? 200 : parent.width - 44
                    height: fieldRow.fieldHeight
                    focused: fieldInput.activeFocus
                }
                GateText {
                    x: 33
                    y: 6
                    height: fieldRow.fieldHeight
                    verticalAlignment: Text.AlignVCenter
                    visible: fieldInput.text === ""
                    text: alertLayer.shown ? alertLayer.alerts.fieldPlaceholder : ""
                    textFormat: Text.PlainText
                    color: Gate.text.disabled
                    font: fieldRow.fieldFont
                }
                TextInput {
                    id: fieldInput
                    objectName: "desktopAlertFieldInput"
                    x: 33
                    y: 6
                    width: fieldBox.width - 22
                    height: fieldRow.fieldHeight
                    verticalAlignment: TextInput.AlignVCenter
                    clip: true
                    color: Gate.text.primary
                    selectionColor: Gate.surface.hover
                    selectByMouse: true
                    font: fieldRow.fieldFont
                    text: alertLayer.shown ? alertLayer.alerts.fieldText : ""
                    onTextEdited: {
                        alertLayer.fieldEdited = true;
                        alertLayer.alerts.fieldText = text;
                    }
                    onAccepted: alertLayer.alerts.confirm()
                }
            }

            Item {
                objectName: "desktopAlertAccessory"
                visible: alertLayer.shown && alertLayer.alerts.hasAccessory
                width: parent.width
                height: visible ? accessoryBox.height + 14 : 0
                Rectangle {
                    id: accessoryBox
                    objectName: "desktopAlertAccessoryBox"
                    x: 22
                    y: 4
                    width: parent.width - 44
                    height: 150
                    radius: 8
                    color: Gate.surface.sunken
                    border.color: Gate.over(Gate.line.subtle, color)
                    border.width: 1
                    // Inside the box's edge; the text's 6 of inset keep its
                    // words clear of the corners' curve as they scroll.
                    KitScrollView {
                        objectName: "desktopAlertAccessoryScroll"
                        anchors.fill: parent
                        anchors.margins: 1
                        contentHeight: accessoryText.implicitHeight
                        TextEdit {
                            id: accessoryText
                            objectName: "desktopAlertAccessoryText"
                            width: parent.width
                            padding: 6
                            readOnly: true
                            selectByMouse: true
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            text: alertLayer.shown ? alertLayer.alerts.accessory : ""
                            color: Gate.text.secondary
                            selectionColor: Gate.surface.hover
                            // Configuration is read and copied as code.
                            font: Gate.uiFont(11, 400, true)
                        }
                    }
                }
            }

            SheetFooter {
                objectName: "desktopAlertButtons"
                trailing: Repeater {
                    // Trailing end first: the buttons from the last to the first.
                    model: alertLayer.shown ? alertLayer.alerts.buttons.slice().reverse() : []
                    delegate: GateButton {
                        required property string modelData
                        required property int index
                        readonly property int choice: alertLayer.alerts.buttons.length - 1 - index
                        objectName: "desktopAlertButton" + choice
                        text: modelData
                        kind: choice === alertLayer.alerts.destructive ? "danger" : choice === 0 ? "steel" : "normal"
                        keyHint: choice === 0 ? "↩" : ""
                        onClicked: alertLayer.alerts.choose(choice)
                    }
                }
            }
        }
    }
}
