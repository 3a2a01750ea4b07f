import QtQuick
import Korvessan.Kit

// The card behind settings groups and sheet sections: `fill` in a rounded
// shape outlined on its inside, strongly while the desktop asks for more
// contrast.
Rectangle {
    objectName: "systemCardBackground"
    property color fill: Gate.surface.panel
    radius: 10
    color: fill
    border.width: 1
    border.color: Gate.over(Gate.highContrast ? Gate.line.strong : Gate.line.subtle, color)
}
