import QtQuick
import Korvessan.Kit

// The one-point separator: horizontal and as wide as offered, or vertical
// and as tall; the strong line while the desktop asks for more contrast.
Rectangle {
    objectName: "systemHairline"
    property bool vertical: false
    implicitWidth: vertical ? 1 : 100
    implicitHeight: vertical ? 100 : 1
    width: vertical ? 1 : (parent ? parent.width : implicitWidth)
    height: vertical ? (parent ? parent.height : implicitHeight) : 1
    color: Gate.highContrast ? Gate.line.strong : Gate.line.subtle
}
