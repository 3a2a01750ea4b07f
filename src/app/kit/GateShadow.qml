import QtQuick
import Korvessan.Kit

// The shadow of the rounded rectangle its parent fills, drawn behind it.
KitShadow {
    id: shadow
    x: -margin + offsetX
    y: -margin + offsetY
    width: parent.width + 2 * margin
    height: parent.height + 2 * margin
    z: -1
}
