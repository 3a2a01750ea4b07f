import QtQuick
import Korvessan
import Korvessan.Kit

// A settings row that opens a page: the whole row is the button, a chevron
// at its trailing end.
Item {
    id: link
    property string label
    property string detail
    property bool first: false
    property real minHeight: 44
    signal opened
    width: parent ? parent.width : 520
    height: row.height
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.description: detail

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Gate.surface.hover
        opacity: area.containsMouse ? 0.5 : 0
    }
    SettingsRow {
        id: row
        width: parent.width
        label: link.label
        detail: link.detail
        first: link.first
        minHeight: link.minHeight
        KitIcon {
            symbol: "chevron.right"
            pixels: 11
            color: Gate.text.tertiary
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: link.opened()
    }
}
