import QtQuick
import QtQuick.Shapes
import Korvessan.Kit

// A region of the picture over the picture: the outside veiled, the box
// outlined in the director's colour, an optional label tab on its top-left
// corner and, while editing, eight handles clockwise from the top-left. It
// only draws: every press goes to the views beneath, and nothing is clamped.
Item {
    id: overlay
    property rect region: Qt.rect(0, 0, 0, 0)   // fractions of the picture
    property var label: undefined               // a string, or undefined
    property bool editing: false
    property real dim: 0

    // The region in points, as its standardised rectangle.
    readonly property real boxX: Math.min(region.x, region.x + region.width) * width
    readonly property real boxY: Math.min(region.y, region.y + region.height) * height
    readonly property real boxWidth: Math.abs(region.width) * width
    readonly property real boxHeight: Math.abs(region.height) * height
    readonly property bool hasLabel: label !== undefined && label !== null

    enabled: false
    Accessible.ignored: true

    Shape {
        objectName: "veil"
        anchors.fill: parent
        ShapePath {
            fillRule: ShapePath.OddEvenFill
            fillColor: Qt.rgba(0, 0, 0, overlay.dim)
            strokeColor: "transparent"
            strokeWidth: 0
            startX: 0
            startY: 0
            PathLine { x: overlay.width; y: 0 }
            PathLine { x: overlay.width; y: overlay.height }
            PathLine { x: 0; y: overlay.height }
            PathLine { x: 0; y: 0 }
            PathMove { x: overlay.boxX; y: overlay.boxY }
            PathLine { x: overlay.boxX + overlay.boxWidth; y: overlay.boxY }
            PathLine { x: overlay.boxX + overlay.boxWidth; y: overlay.boxY + overlay.boxHeight }
            PathLine { x: overlay.boxX; y: overlay.boxY + overlay.boxHeight }
            PathLine { x: overlay.boxX; y: overlay.boxY }
        }
    }
    Rectangle {
        objectName: "outline"
        x: overlay.boxX
        y: overlay.boxY
        width: overlay.boxWidth
        height: overlay.boxHeight
        radius: 2
        color: "transparent"
        border.color: Gate.voice.director
        border.width: 1.5
    }
    Item {
        objectName: "tab"
        visible: overlay.hasLabel
        x: overlay.boxX
        y: overlay.boxY - 18
        width: tabText.implicitWidth + 12
        height: tabText.implicitHeight + 8
        // Round top corners, square bottom ones.
        Rectangle {
            anchors.fill: parent
            radius: 2
            color: Gate.voice.director
        }
        Rectangle {
            width: parent.width
            height: Math.min(2, parent.height)
            anchors.bottom: parent.bottom
            color: Gate.voice.director
        }
        GateText {
            id: tabText
            objectName: "tabText"
            x: 6
            y: 4
            text: overlay.hasLabel ? String(overlay.label) : ""
            textFormat: Text.PlainText
            font: Gate.uiFont(10, 600, true)
            color: Gate.voice.directorInk
        }
    }
    Repeater {
        model: overlay.editing ? 8 : 0
        Rectangle {
            required property int index
            // Top-left, top-middle, top-right, right-middle, bottom-right,
            // bottom-middle, bottom-left, left-middle.
            readonly property var at: [[0, 0], [0.5, 0], [1, 0], [1, 0.5], [1, 1], [0.5, 1], [0, 1], [0, 0.5]][index]
            objectName: "handle-" + index
            x: overlay.boxX + at[0] * overlay.boxWidth - 3.5
            y: overlay.boxY + at[1] * overlay.boxHeight - 3.5
            width: 7
            height: 7
            radius: 1
            color: Gate.voice.director
        }
    }
}
