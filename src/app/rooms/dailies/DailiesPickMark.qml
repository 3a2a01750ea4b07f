import QtQuick
import Korvessan
import Korvessan.Kit

// The round mark of a take in select mode, filled and ticked when picked.
Item {
    id: mark
    property bool on: false
    width: 18
    height: 18
    GateShadow { blur: 2; offsetY: 1; color: Qt.rgba(0, 0, 0, 0.5); cornerRadius: 9 }
    Rectangle {
        anchors.fill: parent
        radius: 9
        color: mark.on ? Gate.text.primary : Qt.rgba(0, 0, 0, 0.35)
        border.width: mark.on ? 0 : 1.5
        border.color: Gate.over(Qt.rgba(Gate.text.primary.r, Gate.text.primary.g, Gate.text.primary.b, 0.8), color)
    }
    KitIcon {
        objectName: "pickTick"
        visible: mark.on
        anchors.centerIn: parent
        symbol: "checkmark"
        pixels: 9
        font.weight: Font.Bold
        color: Gate.surface.canvas
    }
}
