import QtQuick
import Korvessan.Kit

// One-pixel lines along the chosen edges of its parent.
Item {
    property bool topEdge: false
    property bool bottomEdge: false
    property bool leadingEdge: false
    property bool trailingEdge: false
    property color color: Gate.line.subtle
    anchors.fill: parent
    Rectangle { visible: parent.topEdge; width: parent.width; height: 1; color: parent.color }
    Rectangle { visible: parent.bottomEdge; y: parent.height - 1; width: parent.width; height: 1; color: parent.color }
    Rectangle { visible: parent.leadingEdge; width: 1; height: parent.height; color: parent.color }
    Rectangle { visible: parent.trailingEdge; x: parent.width - 1; width: 1; height: parent.height; color: parent.color }
}
