import QtQuick
import Korvessan
import Korvessan.Kit

// The "@" list as the note field shows it for "gr", on the ground.
Rectangle {
    id: scene
    required property var items
    width: 360
    height: 230
    color: Gate.surface.ground

    MentionList {
        objectName: "mentionListScene"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 10
        items: scene.items
        selected: 0
    }
}
