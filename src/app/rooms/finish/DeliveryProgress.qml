import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Finish

// The delivery run at the top of the checklist: how far it has got with
// Stop while it runs, then a row per file with its state, and Retry on a
// failed row once nothing runs.
Rectangle {
    id: strip
    objectName: "deliveryProgress"
    required property var finish
    width: parent ? parent.width : 560
    height: stripColumn.height + 8
    color: Gate.surface.panel
    Accessible.role: Accessible.Grouping
    Accessible.name: finish.stripTitle
    HairlineBorder { bottomEdge: true }

    Column {
        id: stripColumn
        width: parent.width
        // The title and Stop centred on each other, 14 under the top.
        Item {
            id: headerRow
            width: parent.width
            readonly property real band: Math.max(stripTitle.implicitHeight, stopButton.visible ? stopButton.height : 0)
            height: band + 14 + 8
            GateText {
                id: stripTitle
                objectName: "stripTitle"
                x: 18
                y: 14 + (headerRow.band - implicitHeight) / 2
                text: strip.finish.stripTitle
                textFormat: Text.PlainText
                font: Gate.uiFont(13.5, 600)
                color: Gate.text.primary
            }
            GateButton {
                id: stopButton
                objectName: "stop"
                visible: strip.finish.running
                anchors.right: parent.right
                anchors.rightMargin: 18
                y: 14 + (headerRow.band - height) / 2
                kind: "ghost"
                size: "small"
                text: "Stop"
                help: "Stop after the current file"
                onClicked: strip.finish.stop()
            }
        }
        Repeater {
            model: strip.finish.stripRows
            delegate: Item {
                id: fileRow
                required property var modelData
                objectName: "stripRow-" + modelData.id
                width: stripColumn.width
                height: Math.max(lines.implicitHeight, retryButton.visible ? retryButton.height : 0) + 12
                readonly property bool failed: modelData.phase === "failed"
                Item {
                    x: 18
                    width: 16
                    height: parent.height
                    GateSpinner {
                        visible: fileRow.modelData.phase === "writing"
                        anchors.centerIn: parent
                    }
                    KitIcon {
                        visible: fileRow.modelData.phase !== "writing"
                        anchors.centerIn: parent
                        symbol: fileRow.modelData.phase === "queued" ? "circle.dashed"
                              : fileRow.modelData.phase === "done" ? "checkmark" : "exclamationmark.triangle"
                        pixels: 11
                        font.weight: Font.DemiBold
                        color: fileRow.modelData.phase === "queued" ? Gate.text.disabled
                             : fileRow.modelData.phase === "done" ? Gate.state.approve : Gate.state.alert
                    }
                }
                Column {
                    id: lines
                    objectName: "lines"
                    x: 18 + 16 + 10
                    anchors.verticalCenter: parent.verticalCenter
                    // The row's 10 before the space after it, and after that
                    // space before Retry.
                    width: parent.width - x - 18 - 10 - (retryButton.visible ? retryButton.width + 10 : 0)
                    spacing: 1
                    GateText {
                        width: parent.width
                        text: fileRow.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font: Gate.font.body
                        color: Gate.text.primary
                    }
                    GateText {
                        objectName: "stateLine"
                        width: parent.width
                        text: fileRow.modelData.line
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font: Gate.font.small
                        color: fileRow.failed ? Gate.state.alert : Gate.text.tertiary
                    }
                }
                GateButton {
                    id: retryButton
                    objectName: "retry"
                    visible: fileRow.modelData.retry
                    anchors.right: parent.right
                    anchors.rightMargin: 18
                    anchors.verticalCenter: parent.verticalCenter
                    size: "small"
                    text: "Retry"
                    onClicked: strip.finish.retry(fileRow.modelData.id)
                }
            }
        }
    }
}
