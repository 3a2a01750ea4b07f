import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The questions tab's foot while the editor cuts: how many notes are done,
// the time left and the bar, or "Waiting for you".
Item {
    id: foot
    objectName: "cuttingStatusFoot"
    required property var cutting
    implicitHeight: column.implicitHeight + 27

    Column {
        id: column
        x: 16
        y: 13
        width: foot.width - 32
        spacing: 10
        Row {
            width: parent.width
            height: 17.4
            spacing: 8
            GemMark {
                id: gem
                anchors.verticalCenter: parent.verticalCenter
                size: 7
            }
            GateText {
                id: status
                objectName: "cuttingStatus"
                anchors.verticalCenter: parent.verticalCenter
                text: foot.cutting.statusText
                font: Gate.font.small
                color: Gate.text.tertiary
                lineHeight: 17.4
            }
            // The spacer, with the row's spacing on both its sides.
            Item {
                width: Math.max(0, parent.width - gem.width - status.width - parent.spacing * 2
                                   - (left.visible ? left.width + parent.spacing : 0))
                height: 1
            }
            GateText {
                id: left
                objectName: "cuttingTimeLeft"
                visible: !foot.cutting.waitsForYou && text !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: foot.cutting.timeLeft
                font: Gate.font.small
                color: Gate.text.disabled
                lineHeight: 17.4
            }
        }
        GateProgress {
            visible: !foot.cutting.waitsForYou
            width: parent.width
            agent: true
            value: foot.cutting.fraction
        }
    }
    HairlineBorder {
        anchors.fill: parent
        topEdge: true
    }
}
