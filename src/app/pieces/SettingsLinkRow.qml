import QtQuick
import Korvessan
import Korvessan.Kit

// A settings row that opens a page: the whole row is the button, a chevron
// at its trailing end, and under the pointer the hover at half strength
// across the whole row (in the group's card, its first and last rows' take
// the card's corners). A button, so the keyboard reaches it with Tab and
// Space or Return opens it, as a click does.
Item {
    id: link
    property string label
    property string detail
    property bool first: false
    property real minHeight: 56
    readonly property bool hovering: area.containsMouse
    signal opened
    width: parent ? parent.width : 520
    height: row.height
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.description: detail
    Accessible.onPressAction: link.opened()
    readonly property bool tabStop: enabled
    Keys.onSpacePressed: event => { if (!event.isAutoRepeat) link.opened(); }
    Keys.onReturnPressed: link.opened()
    Keys.onEnterPressed: link.opened()

    ClippedFill {
        objectName: "linkHover"
        anchors.fill: parent
        visible: link.hovering
        color: Gate.surface.hover
        opacity: 0.5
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
            font.weight: Font.DemiBold
            color: Gate.text.tertiary
        }
    }
    // Inside the row: in a card the row's neighbours lie against its edges.
    FocusRing {
        objectName: "linkFocus"
        anchors.margins: 3
        radius: 7
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: link.opened()
    }
}
