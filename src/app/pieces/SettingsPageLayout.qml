import QtQuick
import Korvessan
import Korvessan.Kit

// A settings page: its bar, the content scrolling in a settings pane, and
// the foot, only while `footShown`.
Item {
    id: layout
    property string title
    property string subtitle
    property bool footShown: false
    property alias actions: backBar.actions
    default property alias content: pane.groups
    property alias foot: footRow.data
    width: parent ? parent.width : 940
    height: parent ? parent.height : 640

    SettingsBackBar {
        id: backBar
        title: layout.title
        subtitle: layout.subtitle
    }
    Flickable {
        id: scroller
        objectName: "pageScroller"
        y: backBar.height
        width: parent.width
        height: parent.height - backBar.height - (layout.footShown ? footBar.height : 0)
        contentHeight: pane.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        SettingsPane { id: pane; width: scroller.width }
    }
    Item {
        id: footBar
        objectName: "pageFoot"
        visible: layout.footShown
        anchors.bottom: parent.bottom
        width: parent.width
        height: footRow.height + 28
        Rectangle { anchors.fill: parent; color: Gate.surface.ground }
        Hairline { width: parent.width }
        Row {
            id: footRow
            anchors.right: parent.right
            anchors.rightMargin: 28
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
        }
    }
}
