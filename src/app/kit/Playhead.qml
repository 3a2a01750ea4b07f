import QtQuick
import Korvessan.Kit

// The playhead: a 2-point line with a faint shadow and a cap over its top.
Item {
    id: playhead
    property real lineHeight: 36
    width: 10
    height: lineHeight
    enabled: false
    Rectangle {
        // The line's shadow, half a point all round.
        x: 3.5
        y: -0.5
        width: 3
        height: playhead.lineHeight + 1
        radius: 1.5
        color: Qt.rgba(0, 0, 0, 0.6)
    }
    Rectangle {
        objectName: "line"
        x: 4
        width: 2
        height: playhead.lineHeight
        radius: 1
        color: Gate.text.primary
    }
    Rectangle {
        objectName: "cap"
        width: 10
        height: 5
        radius: 2
        color: Gate.text.primary
    }
}
