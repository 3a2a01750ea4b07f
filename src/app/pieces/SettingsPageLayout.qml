import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// A settings page: the back bar with the page's actions, then the body that
// scrolls (the title block over the content in a settings pane), and the
// foot, only while `footShown` and given.
Item {
    id: layout
    property string title
    property string subtitle
    property bool footShown: false
    property alias actions: backBar.actions
    default property alias content: pane.groups
    property alias foot: footRow.data
    readonly property bool footed: footShown && footRow.children.length > 0
    width: parent ? parent.width : 940
    height: parent ? parent.height : 640

    SettingsBackBar {
        id: backBar
        width: parent.width
    }
    KitScrollView {
        id: scroller
        objectName: "pageScroller"
        y: backBar.height
        width: parent.width
        height: parent.height - backBar.height - (layout.footed ? footBar.height : 0)
        contentWidth: width
        contentHeight: page.height
        interactive: !SettingsValues.settingsPreview
        Column {
            id: page
            width: scroller.width
            Item {
                objectName: "pageTitleBlock"
                width: parent.width
                height: titleColumn.height + 2 + 8
                Column {
                    id: titleColumn
                    x: 30
                    y: 2
                    width: parent.width - 60
                    spacing: 6
                    GateText {
                        objectName: "pageTitle"
                        width: parent.width
                        text: layout.title
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font: Gate.brandFont(17, 112, 700)
                        color: Gate.text.primary
                        Accessible.role: Accessible.Heading
                        Accessible.name: layout.title
                    }
                    // Web-style lines of 1.45 times 12.
                    GateText {
                        objectName: "pageSubtitle"
                        visible: layout.subtitle !== ""
                        width: parent.width
                        text: layout.subtitle
                        wrapMode: Text.WordWrap
                        font: Gate.font.small
                        leading: 12 * (1.45 - 1.19)
                        color: Gate.text.tertiary
                    }
                }
            }
            SettingsPane {
                id: pane
                width: scroller.width
            }
        }
    }
    Item {
        id: footBar
        objectName: "pageFoot"
        visible: layout.footed
        anchors.bottom: parent.bottom
        width: parent.width
        height: footRow.height + 24
        Rectangle {
            anchors.fill: parent
            color: Gate.surface.ground
        }
        SystemHairline {
            width: parent.width
        }
        Row {
            id: footRow
            anchors.right: parent.right
            anchors.rightMargin: 28
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            // Each item on the row's middle, whatever the page puts in it.
            function centre() {
                for (let i = 0; i < children.length; ++i)
                    children[i].anchors.verticalCenter = footRow.verticalCenter;
            }
            onChildrenChanged: centre()
            Component.onCompleted: centre()
        }
    }
}
