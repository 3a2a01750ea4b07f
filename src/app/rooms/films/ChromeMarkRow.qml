import QtQuick
import Korvessan.Kit

// The brand mark still at six moments of its light, in a row on black.
Rectangle {
    color: "black"
    Row {
        anchors.centerIn: parent
        spacing: 20
        Repeater {
            model: [0, 1.9, 2.5, 2.8, 3.2, 4.4]
            ChromeMark {
                required property real modelData
                objectName: "mark-" + modelData
                width: 190
                height: 190
                size: 190
                at: modelData
            }
        }
    }
}
