import QtQuick
import Korvessan.Kit

// The editor's small diamond: the given colour, else agent blue when solid,
// else the prism.
Item {
    id: gem
    property real size: 5
    property bool solid: false
    property color color: "transparent"
    readonly property bool coloured: color.a > 0
    width: size + 2
    height: size + 2
    Accessible.ignored: true
    Rectangle {
        anchors.centerIn: parent
        width: gem.size
        height: gem.size
        radius: 1.5
        rotation: 45
        color: gem.coloured ? gem.color : Gate.voice.agent
        PrismFill {
            objectName: "gemPrism"
            anchors.fill: parent
            radius: parent.radius
            visible: !gem.coloured && !gem.solid
        }
    }
}
