import QtQuick
import Korvessan.Kit

// A small activity spinner: twelve fading spokes turning once a second, held
// still by the kit clock in snapshots.
Item {
    id: spinner
    implicitWidth: 14
    implicitHeight: 14
    width: 14
    height: 14
    property real now: Gate.clock()
    Timer {
        running: spinner.visible && !Gate.clockPinned()
        interval: 83
        repeat: true
        onTriggered: spinner.now = Gate.clock()
    }
    Repeater {
        model: 12
        Rectangle {
            required property int index
            readonly property int lead: Math.floor(((spinner.now % 1) + 1) % 1 * 12)
            x: spinner.width / 2 - width / 2
            y: 1
            width: 1.5
            height: 3.5
            radius: 0.75
            color: Gate.text.secondary
            opacity: 0.25 + 0.75 * (((index - lead) % 12 + 12) % 12) / 11
            transform: Rotation { origin.x: 0.75; origin.y: 6; angle: index * 30 }
        }
    }
}
