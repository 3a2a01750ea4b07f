import QtQuick
import Korvessan.Kit

// The keyboard's focus on a control drawn by hand, as the kit's buttons draw
// it: a soft halo round its parent while the parent holds the keyboard.
Rectangle {
    objectName: "focusRing"
    visible: parent && parent.activeFocus
    z: -1
    anchors.fill: parent
    anchors.margins: -3
    radius: parent && parent.radius !== undefined ? parent.radius + 3 : 11
    color: Qt.rgba(1, 1, 1, 0.08)
    border.width: 1
    border.color: Gate.text.secondary
}
