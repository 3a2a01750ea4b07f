import QtQuick
import Korvessan.Kit

// A pop-up list of titles over the window's content, under its anchor.
Item {
    id: menu
    property Item anchor
    property var titles: []
    // Per title, false draws it dimmed and takes no click; missing counts as true.
    property var enabledFlags: []
    signal picked(int index)
    visible: false

    // Given `point` (in the anchor's coordinates), a context menu opens there, at the pointer.
    function open(point) {
        const root = anchor.Window.contentItem;
        const at = point ? anchor.mapToItem(root, point.x, point.y) : anchor.mapToItem(root, 0, anchor.height + 4);
        list.parent = root;
        // Kept inside the window: an anchor at its trailing edge opens the
        // list leftwards from the anchor's trailing edge.
        list.x = at.x + list.width <= root.width ? at.x : Math.max(0, at.x + anchor.width - list.width);
        list.y = Math.max(0, Math.min(at.y, root.height - list.height));
        list.visible = true;
        shield.parent = root;
        shield.visible = true;
    }
    function close() {
        list.visible = false;
        shield.visible = false;
    }

    MouseArea {
        id: shield
        visible: false
        anchors.fill: parent
        z: 999
        onClicked: menu.close()
    }
    Rectangle {
        id: list
        visible: false
        z: 1000
        width: Math.max(column.implicitWidth + 8, menu.anchor ? menu.anchor.width : 0)
        height: column.implicitHeight + 8
        radius: 8
        color: Gate.surface.panel
        border.color: Gate.line.strong
        border.width: 1
        Column {
            id: column
            x: 4
            y: 4
            Repeater {
                model: menu.titles
                Rectangle {
                    required property int index
                    required property string modelData
                    readonly property bool usable: menu.enabledFlags[index] !== false
                    width: Math.max(item.implicitWidth + 20, list.width - 8)
                    height: 24
                    radius: 5
                    color: pick.containsMouse && usable ? Gate.surface.hover : "transparent"
                    Text {
                        id: item
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData
                        textFormat: Text.PlainText
                        color: parent.usable ? Gate.text.primary : Gate.text.disabled
                        font: Gate.uiFont(12.5, 400)
                    }
                    MouseArea {
                        id: pick
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            if (!parent.usable) return;
                            menu.close();
                            menu.picked(parent.index);
                        }
                    }
                }
            }
        }
    }
}
