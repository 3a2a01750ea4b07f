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
    // A soft shadow of the diamond, where it lies on a picture; none by default.
    property real shadowBlur: 0
    property color shadowColor: Qt.rgba(0, 0, 0, 0.5)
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
        GateShadow {
            objectName: "gemShadow"
            visible: gem.shadowBlur > 0
            blur: gem.shadowBlur
            color: gem.shadowColor
            cornerRadius: parent.radius
        }
        PrismFill {
            objectName: "gemPrism"
            anchors.fill: parent
            radius: parent.radius
            visible: !gem.coloured && !gem.solid
        }
    }
}
