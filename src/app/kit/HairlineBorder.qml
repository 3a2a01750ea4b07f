import QtQuick
import Korvessan.Kit

// One-point lines along the chosen edges of its parent, inside its bounds
// and over its content; leading and trailing follow the reading order, so a
// mirrored layout draws the leading line on the right.
Item {
    id: border
    objectName: "hairlineBorder"
    property bool topEdge: false
    property bool bottomEdge: false
    property bool leadingEdge: false
    property bool trailingEdge: false
    property color color: Gate.line.subtle
    readonly property bool mirrored: LayoutMirroring.enabled
    anchors.fill: parent
    Rectangle {
        objectName: "hairlineTop"
        visible: border.topEdge
        width: border.width
        height: 1
        color: border.color
    }
    Rectangle {
        objectName: "hairlineBottom"
        visible: border.bottomEdge
        y: border.height - 1
        width: border.width
        height: 1
        color: border.color
    }
    Rectangle {
        objectName: "hairlineLeading"
        visible: border.leadingEdge
        x: border.mirrored ? border.width - 1 : 0
        width: 1
        height: border.height
        color: border.color
    }
    Rectangle {
        objectName: "hairlineTrailing"
        visible: border.trailingEdge
        x: border.mirrored ? 0 : border.width - 1
        width: 1
        height: border.height
        color: border.color
    }
}
