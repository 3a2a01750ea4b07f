import QtQuick
import Korvessan.Kit

// The playhead: a 2-point line with a soft faint shadow and a cap over its top.
Item {
    id: playhead
    property real lineHeight: 36
    width: 10
    height: lineHeight
    enabled: false
    Rectangle {
        objectName: "line"
        x: 4
        width: 2
        height: playhead.lineHeight
        radius: 1
        color: Gate.text.primary
        // Soft over half a point, where the picture meets the line.
        GateShadow { objectName: "lineShadow"; blur: 0.5; color: Qt.rgba(0, 0, 0, 0.6); cornerRadius: 1 }
    }
    Rectangle {
        objectName: "cap"
        width: 10
        height: 5
        radius: 2
        color: Gate.text.primary
    }
}
