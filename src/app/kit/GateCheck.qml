import QtQuick
import Korvessan.Kit

// A check box and its label; a click anywhere on the row asks to flip it.
// Laid out narrower than its label, the label ends in an ellipsis.
Item {
    id: row
    property string text
    property font font: Gate.font.body
    property bool on: false
    // The label's line, in points, as the kit's texts take it; the font's
    // own when 0.
    property real lineHeight: 0
    signal toggled(bool on)
    // A stop of the kit's tab order: Space asks to flip it.
    readonly property bool tabStop: enabled
    Keys.onSpacePressed: (event) => {
        if (!event.isAutoRepeat) row.toggled(!row.on);
    }
    implicitWidth: box.width + content.spacing + label.implicitWidth
    implicitHeight: content.implicitHeight
    Row {
        id: content
        spacing: 8
        Rectangle {
            id: box
            objectName: "box"
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            radius: 4
            color: row.on ? Gate.steel[9] : Gate.surface.sunken
            border.color: row.activeFocus ? Gate.text.secondary : row.on ? "transparent" : Gate.over(Gate.line.strong, color)
            border.width: row.on && !row.activeFocus ? 0 : 1
            KitIcon {
                objectName: "checkMark"
                anchors.centerIn: parent
                visible: row.on
                symbol: "checkmark"
                pixels: 9
                font.weight: Font.Bold
                color: Gate.steel[1]
            }
        }
        GateText {
            id: label
            objectName: "checkLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, row.width - box.width - content.spacing))
            text: row.text
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Gate.text.primary
            font: row.font
            lineHeight: row.lineHeight > 0 ? row.lineHeight : sizeLine
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: row.toggled(!row.on)
    }
}
