import QtQuick
import Korvessan
import Korvessan.Kit

// A card's symbol on a small tile; a name the icon font lacks shows the
// dashed square.
Rectangle {
    id: tile
    property string name
    property real size: 22
    readonly property string symbol: name !== "" && Gate.glyph(name) !== "" ? name : "square.dashed"
    width: size
    height: size
    radius: 0.27 * size
    color: Gate.surface.hover
    border.width: 1
    border.color: Gate.over(Gate.line.subtle, color)
    Accessible.ignored: true

    KitIcon {
        objectName: "librarySymbol"
        anchors.centerIn: parent
        symbol: tile.symbol
        pixels: tile.size / 2
        font.weight: Font.Medium
        color: Gate.text.primary
    }
}
