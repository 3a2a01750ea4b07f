import QtQuick
import Korvessan
import Korvessan.Kit

// The bar at a take grid's foot: what is picked, and circle, watch or move,
// and set aside, each with the grid's key for it (the keys are the grid's).
Item {
    id: bar
    objectName: "selectionBar"
    required property var grid
    readonly property var value: grid.bar
    visible: value.visible === true
    height: visible ? panel.height + 16 : 0

    // A label and its key cap 7 apart, padded 10 inside the button's own padding.
    component BarItem: GateButton {
        property string keyCap
        kind: "ghost"
        keyHint: keyCap
        keyHintCap: true
        labelColor: Gate.text.primary
        gap: 7
        implicitWidth: wholeRowWidth + 2 * (metrics.padding + 10)
    }

    GlassBackground {
        id: panel
        anchors.horizontalCenter: parent.horizontalCenter
        width: row.implicitWidth + 10
        height: row.implicitHeight + 10
        radius: 12
        // The glass stays whole; only what lies on it dims.
        Row {
            id: row
            objectName: "selectionBarRow"
            x: 5
            y: 5
            spacing: 4
            opacity: bar.value.opacity ?? 1
            MotionBehavior on opacity { motion: "snap" }
            GateText {
                objectName: "barTitle"
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 8
                rightPadding: 8
                textFormat: Text.PlainText
                text: bar.value.title ?? ""
                font: Gate.uiFont(12, Font.DemiBold, bar.value.mono === true)
                color: bar.value.mono === true ? Gate.text.secondary : Gate.text.tertiary
            }
            BarItem {
                objectName: "barCircle"
                text: bar.value.circle ?? "Circle"
                keyCap: "C"
                labelColor: Gate.voice.director
                enabled: bar.value.circleEnabled === true
                onClicked: bar.grid.circlePicked()
            }
            BarItem {
                objectName: "barMiddle"
                text: bar.value.middle ?? "Watch"
                keyCap: bar.value.middleKey ?? "↩"
                enabled: bar.value.middleEnabled === true
                onClicked: bar.grid.selecting ? (bar.grid.showMove = true) : bar.grid.openPicked()
            }
            BarItem {
                objectName: "barUsable"
                text: bar.value.usable ?? "Not Usable"
                keyCap: "X"
                enabled: bar.value.usableEnabled === true
                onClicked: bar.grid.usablePicked()
            }
        }
    }
}
