import QtQuick
import Korvessan
import Korvessan.Kit

// A popover's frame, shadow and pointer painted round a view, so that a
// still picture can lay the popover over a window.
Item {
    id: chrome
    objectName: "activityPopoverChrome"
    default property alias content: holder.data
    // The pointer's tip this far in from the right edge, where the pill it
    // hangs from stands; below 0, at the middle.
    property real pointerFromRight: -1
    width: holder.childrenRect.width
    height: holder.childrenRect.height

    // The shadow, under and not clipped: a smaller shape moved down and blurred.
    Item {
        x: 12
        y: 12
        width: chrome.width - 24
        height: chrome.height - 24
        GateShadow { blur: 30; offsetY: 24; color: Qt.rgba(0, 0, 0, 0.9); cornerRadius: 12 }
    }
    RoundedClip {
        id: clip
        objectName: "popoverClip"
        anchors.fill: parent
        radius: 12
        Item {
            id: holder
            anchors.fill: parent
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: Gate.line.strong
    }
    Rectangle {
        x: 12
        y: 1
        width: chrome.width - 24
        height: 1
        color: Qt.rgba(1, 1, 1, 0.06)
    }
    // The pointer: a lined square turned to a tip above the top edge.
    Rectangle {
        objectName: "pointer"
        width: 12
        height: 12
        x: chrome.pointerFromRight < 0 ? (chrome.width - width) / 2 : chrome.width - chrome.pointerFromRight - width / 2
        y: -6
        rotation: 45
        color: Gate.surface.panel
        Rectangle { width: parent.width; height: 1; color: Gate.line.strong }
        Rectangle { width: 1; height: parent.height; color: Gate.line.strong }
    }
}
