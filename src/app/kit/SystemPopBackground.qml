import QtQuick
import Korvessan.Kit

// A popover's card drawn inside a window: the panel surface outlined in the
// strong line, a faint lip of light along its top and a deep shadow.
Item {
    id: pop
    objectName: "systemPopBackground"
    property real radius: 12
    GateShadow { blur: 30; offsetY: 24; color: Qt.rgba(0, 0, 0, 0.9); cornerRadius: pop.radius }
    Rectangle {
        objectName: "popCard"
        anchors.fill: parent
        radius: pop.radius
        color: Gate.surface.panel
        border.width: 1
        border.color: Gate.over(Gate.line.strong, color)
    }
    Rectangle {
        objectName: "popLip"
        x: pop.radius
        y: 1
        width: Math.max(0, pop.width - 2 * pop.radius)
        height: 1
        color: Qt.rgba(1, 1, 1, 0.06)
    }
}
