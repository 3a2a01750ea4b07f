import QtQuick
import Korvessan
import Korvessan.Kit

// A short label with an optional symbol before it, outlined and never cut
// short: the chip grows with its words.
Rectangle {
    id: chip
    property string text
    property string icon
    implicitWidth: row.implicitWidth + 14
    implicitHeight: 20
    radius: 6
    color: "transparent"
    border.color: Gate.line.subtle
    border.width: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        KitIcon {
            objectName: "labelChipIcon"
            visible: chip.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            symbol: chip.icon
            pixels: 9.5
            font.weight: Font.DemiBold
            color: Gate.text.tertiary
        }
        GateText {
            objectName: "labelChipText"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            maximumLineCount: 1
            color: Gate.text.tertiary
            font: Gate.uiFont(11, 500)
        }
    }
}
