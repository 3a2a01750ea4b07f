import QtQuick
import Korvessan
import Korvessan.Kit

// Every board, in the order of their kinds, side by side on the ground.
Rectangle {
    color: Gate.surface.ground
    Row {
        anchors.centerIn: parent
        spacing: 16
        padding: 24
        Repeater {
            model: ["title", "screen", "wide", "medium", "close", "detail", "onCamera", "action", "made", "empty"]
            BoardView {
                required property string modelData
                objectName: "board-" + modelData
                anchors.verticalCenter: parent.verticalCenter
                width: 96
                kind: modelData
                move: modelData === "detail" ? "push" : ""
                label: modelData === "close" ? "Close · still" : ""
            }
        }
    }
}
