import QtQuick
import Korvessan
import QtQuick.Controls.Basic
import Korvessan.Kit

// One command on one line with a button that copies it; the button shows a
// check for 1.6 s after each press.
Rectangle {
    id: command
    objectName: "copyableCommand"
    property string text
    property string copyLabel: ""
    // Puts the text on the clipboard: (text) => void.
    property var copier: null
    property bool copied: false
    implicitHeight: 26
    height: 26
    radius: 6
    color: Gate.surface.sunken
    border.width: 1
    border.color: Gate.over(Gate.line.subtle, color)

    Component {
        id: mark
        Timer {
            interval: 1600
            running: true
            onTriggered: {
                command.copied = false;
                destroy();
            }
        }
    }

    GateText {
        objectName: "commandText"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 8 - 6 - copyButton.width - 3
        text: command.text
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        font: Gate.uiFont(11.5, 400, true)
        color: Gate.text.secondary
    }
    Item {
        id: copyButton
        objectName: "copyButton"
        width: 20
        height: 20
        anchors.right: parent.right
        anchors.rightMargin: 3
        anchors.verticalCenter: parent.verticalCenter
        Accessible.role: Accessible.Button
        Accessible.name: command.copied ? "Copied" : (command.copyLabel !== "" ? command.copyLabel : "Copy " + command.text)
        // A stop of the sheet's tab order; Space or Return copies.
        readonly property bool tabStop: true
        function press() {
            if (command.copier) command.copier(command.text);
            command.copied = true;
            mark.createObject(command);
        }
        Keys.onSpacePressed: press()
        Keys.onReturnPressed: press()
        Keys.onEnterPressed: press()
        // The kit's focus ring, written out as the icon is.
        Rectangle {
            objectName: "focusRing"
            visible: copyButton.activeFocus
            z: -1
            anchors.fill: parent
            anchors.margins: -1
            radius: 6
            color: Qt.rgba(1, 1, 1, 0.08)
            border.width: 1
            border.color: Gate.text.secondary
        }
        KitIcon {
            objectName: "copySymbol"
            anchors.centerIn: parent
            symbol: command.copied ? "checkmark" : "doc.on.doc"
            pixels: 11
            color: Gate.text.tertiary
        }
        MouseArea {
            id: copyArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: copyButton.press()
        }
        readonly property string help: command.copyLabel !== "" ? command.copyLabel : "Copy"
    }
}
