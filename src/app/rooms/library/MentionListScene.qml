import QtQuick
import Korvessan
import Korvessan.Kit

// The "@" list for "gr" at the top of the ground, on the system's popover
// card.
Rectangle {
    id: scene
    required property var items
    width: 360
    height: 230
    color: Gate.surface.ground

    SystemPopBackground {
        objectName: "mentionListBackground"
        x: list.x
        y: list.y
        width: list.width
        height: list.height
        radius: 12
    }
    MentionList {
        id: list
        objectName: "mentionListScene"
        anchors.horizontalCenter: parent.horizontalCenter
        items: scene.items
        selected: 0
    }
}
