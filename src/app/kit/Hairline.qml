import QtQuick
import Korvessan.Kit

// A one-pixel line, horizontal unless vertical.
Rectangle {
    property bool vertical: false
    implicitWidth: vertical ? 1 : 100
    implicitHeight: vertical ? 100 : 1
    width: vertical ? 1 : (parent ? parent.width : implicitWidth)
    height: vertical ? (parent ? parent.height : implicitHeight) : 1
    color: Gate.line.subtle
}
