import QtQuick
import Korvessan.Kit

// Floating panels' glass: the 55 % panel fill, border, top lip and shadow.
// There is no backdrop blur in this Qt.
Item {
    id: glass
    property real radius: 12
    Rectangle {
        anchors.fill: parent
        radius: glass.radius
        color: Gate.material.glass
        border.color: Gate.over(Gate.material.glassBorder, color)
        border.width: 1
        GateShadow { blur: 20; offsetY: 20; color: Qt.rgba(0, 0, 0, 0.7); cornerRadius: glass.radius }
    }
    // The light lip: the rounded edge's stroke, fading out down the top 8 %.
    GlassLip {
        objectName: "glassLip"
        anchors.fill: parent
        anchors.margins: -1
        radius: glass.radius
        color: Gate.material.glassTopLip
    }
}
