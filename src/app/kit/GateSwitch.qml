import QtQuick
import Korvessan.Kit

// A row: the label, then a switch at the trailing end. Only a tap on the
// switch, or Space while the kit's tab order has brought the keyboard to it,
// asks to flip it, and only that flip slides. Without a text the label is
// hidden and takes no room: in a settings row the row names the switch.
Item {
    id: row
    property string text
    property bool on: false
    signal toggled(bool on)
    // A stop of the kit's tab order while it can be flipped.
    readonly property bool tabStop: enabled
    Keys.onSpacePressed: (event) => {
        if (!event.isAutoRepeat) row.flip();
    }
    function flip() {
        row.motion = Gate.animation("snap");
        track.sliding = true;
        row.toggled(!row.on);
        track.sliding = false;
    }
    // The space between label and switch has the row's 10 on either side.
    implicitWidth: label.visible ? label.implicitWidth + 10 + 10 + 32 : 32
    implicitHeight: label.visible ? Math.max(18, label.implicitHeight) : 18
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: row.on
    Accessible.name: row.text
    Accessible.onToggleAction: row.toggled(!row.on)
    Accessible.onPressAction: row.toggled(!row.on)
    property var motion: Gate.animation("snap")

    GateText {
        id: label
        objectName: "switchLabel"
        visible: row.text !== ""
        anchors.verticalCenter: parent.verticalCenter
        text: row.text
        textFormat: Text.PlainText
        color: Gate.text.primary
        font: Gate.font.body
    }
    Item {
        id: track
        objectName: "switch"
        width: 32
        height: 18
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        property bool sliding: false
        // The keyboard's focus, drawn as a field's: a soft halo round the track.
        Rectangle {
            objectName: "focusRing"
            visible: row.activeFocus
            anchors.fill: parent
            anchors.margins: -3
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.08)
            border.width: 1
            border.color: Gate.text.secondary
        }
        Rectangle {
            anchors.fill: parent
            radius: 9
            color: row.on ? Gate.steel[9] : Gate.surface.hover
            Behavior on color {
                enabled: track.sliding
                ColorAnimation {
                    duration: row.motion.duration
                    easing.type: row.motion.linear ? Easing.Linear : Easing.Bezier
                    easing.bezierCurve: row.motion.curve
                }
            }
        }
        // The off track's outline, over its fill; it goes and comes with the
        // slide, as the colours turn.
        Rectangle {
            objectName: "trackOutline"
            anchors.fill: parent
            radius: 9
            color: "transparent"
            border.width: 1
            border.color: Gate.line.strong
            opacity: row.on ? 0 : 1
            Behavior on opacity {
                enabled: track.sliding
                NumberAnimation {
                    duration: row.motion.duration
                    easing.type: row.motion.linear ? Easing.Linear : Easing.Bezier
                    easing.bezierCurve: row.motion.curve
                }
            }
        }
        Rectangle {
            objectName: "knob"
            width: 14
            height: 14
            radius: 7
            y: 2
            x: row.on ? track.width - 16 : 2
            color: row.on ? Gate.steel[2] : Gate.steel[8]
            GateShadow { blur: 1; offsetY: 1; color: Qt.rgba(0, 0, 0, 0.6); cornerRadius: 7 }
            // The knob's colour turns with its slide, as the track's does.
            Behavior on color {
                enabled: track.sliding
                ColorAnimation {
                    duration: row.motion.duration
                    easing.type: row.motion.linear ? Easing.Linear : Easing.Bezier
                    easing.bezierCurve: row.motion.curve
                }
            }
            Behavior on x {
                enabled: track.sliding
                NumberAnimation {
                    duration: row.motion.duration
                    easing.type: row.motion.linear ? Easing.Linear : Easing.Bezier
                    easing.bezierCurve: row.motion.curve
                }
            }
        }
        TapHandler {
            onTapped: row.flip()
        }
    }
}
