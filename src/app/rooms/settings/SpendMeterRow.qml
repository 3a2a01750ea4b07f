import QtQuick
import Korvessan
import Korvessan.Kit

// The month's spending across all films: the total (against the cap when
// there is one), a bar of one segment a group and the legend. What it
// shows comes from the services model's entries and cap.
Item {
    id: row
    objectName: "spendMeterRow"
    property var services: null
    readonly property var meter: services ? (services.revision, services.meter(bar.width))
                                          : ({ "amount": "$0.00", "spoken": "$0.00", "groups": [] })
    width: parent ? parent.width : 520
    height: column.implicitHeight + 20

    Accessible.role: Accessible.StaticText
    Accessible.name: "Spent this month"
    Accessible.description: meter.spoken

    SystemHairline { objectName: "spendMeterLine" }
    Column {
        id: column
        x: 14
        y: 10
        width: parent.width - 28
        spacing: 10
        Item {
            width: parent.width
            height: Math.max(title.implicitHeight, amount.implicitHeight)
            // The web's line height of 1.26.
            GateText {
                id: title
                objectName: "spendTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: "Spent this month"
                font: Gate.font.body
                color: Gate.text.primary
                leading: 13 * 0.26
                Accessible.ignored: true
            }
            GateText {
                id: amount
                objectName: "spendAmount"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: row.meter.amount
                textFormat: Text.PlainText
                font: Gate.uiFont(12, 400, true)
                color: Gate.text.secondary
                Accessible.ignored: true
            }
        }
        // Segments past the trailing end are cut off by the rounded track.
        RoundedClip {
            id: bar
            objectName: "spendBar"
            width: parent.width
            height: 8
            radius: 4
            Rectangle {
                anchors.fill: parent
                radius: 4
                color: Gate.surface.hover
            }
            Row {
                spacing: 1
                Repeater {
                    model: row.meter.groups
                    ClippedFill {
                        required property var modelData
                        objectName: "spendSegment"
                        width: modelData.width
                        height: 8
                        color: Gate.steel[modelData.ramp]
                    }
                }
            }
        }
        Row {
            objectName: "spendLegend"
            visible: row.meter.groups.length > 0
            spacing: 18
            Repeater {
                model: row.meter.groups
                Row {
                    required property var modelData
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 2
                        color: Gate.steel[modelData.ramp]
                    }
                    GateText {
                        objectName: "legendLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.label
                        font: Gate.font.small
                        color: Gate.text.tertiary
                        leading: 12 * 0.26
                        Accessible.ignored: true
                    }
                    GateText {
                        objectName: "legendMoney"
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.money
                        textFormat: Text.PlainText
                        font: Gate.uiFont(11, 500, true)
                        color: Gate.text.tertiary
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
