import QtQuick
import Korvessan.Kit

// A compact button showing the chosen option's title; a click opens the list
// of all titles, without a check mark.
Rectangle {
    id: select
    property var options: []   // [{ value, title }]
    property var selection
    property bool muted: false
    property real minWidth: 0
    signal chosen(var value)
    // A stop of the kit's tab order: Space, Return or Down opens the list.
    readonly property bool tabStop: enabled
    Keys.onSpacePressed: (event) => {
        if (!event.isAutoRepeat) menu.open();
    }
    Keys.onReturnPressed: menu.open()
    Keys.onEnterPressed: menu.open()
    Keys.onDownPressed: menu.open()
    readonly property string shown: {
        for (let i = 0; i < options.length; ++i)
            if (options[i].value === selection) return options[i].title;
        return "";
    }
    // With a least width, a space between title and chevron takes the row's
    // 8 on its other side too.
    implicitWidth: Math.max(minWidth, title.implicitWidth + chevron.implicitWidth + 26 + (minWidth > 0 ? 8 : 0))
    implicitHeight: 28
    radius: 8
    color: Gate.surface.raised
    border.color: activeFocus ? Gate.text.secondary : Gate.over(Gate.line.subtle, color)
    border.width: 1
    GateText {
        id: title
        objectName: "selectTitle"
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        text: select.shown
        textFormat: Text.PlainText
        color: select.muted ? Gate.text.tertiary : Gate.text.primary
        font: Gate.uiFont(12.5, 400)
    }
    // After the title, or at the trailing edge once a minimum width is given.
    KitIcon {
        id: chevron
        objectName: "selectChevron"
        x: select.minWidth > 0 ? select.width - 8 - width : title.x + title.width + 8
        anchors.verticalCenter: parent.verticalCenter
        symbol: "chevron.down"
        pixels: 8
        font.weight: Font.DemiBold
        color: Gate.text.tertiary
    }
    MouseArea {
        anchors.fill: parent
        onClicked: menu.open()
    }
    GateMenu {
        id: menu
        anchor: select
        titles: select.options.map(o => o.title)
        onPicked: index => select.chosen(select.options[index].value)
    }
}
