import QtQuick
import Korvessan
import Korvessan.Kit

// One take of the logging table: status icon, picture, file, duration,
// scene and status, 52 high; a click selects it, a right click asks for the
// take's menu at the pointer. The table holds the menu: selecting redraws
// the rows, and a menu in a row would go with it.
Rectangle {
    id: row
    required property var entry
    required property real fileWidth
    required property real statusWidth
    signal picked
    // Where the pointer was, in the row's coordinates.
    signal menuAsked(point at)
    signal skip
    signal findSound
    readonly property bool queued: entry.kind === "queued"
    readonly property bool selected: entry.selected
    readonly property color ink: queued ? Gate.text.disabled : Gate.text.primary
    objectName: "loggingRow_" + entry.id
    height: 52
    color: selected ? Gate.surface.panel : "transparent"
    Accessible.role: Accessible.Row
    Accessible.name: entry.name + ", " + entry.subtitle + ", " + entry.statusAccessible
    Accessible.selected: entry.selected

    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Gate.line.subtle }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton) row.menuAsked(Qt.point(mouse.x, mouse.y));
            row.picked();
        }
    }
    Row {
        x: 24
        spacing: 14
        anchors.verticalCenter: parent.verticalCenter
        Item {
            width: 22
            height: 22
            anchors.verticalCenter: parent.verticalCenter
            KitIcon {
                objectName: "loggingMark_" + row.entry.id
                anchors.centerIn: parent
                symbol: row.entry.kind === "needsYou" ? "exclamationmark.triangle" : row.entry.kind === "done" ? "checkmark" : ""
                pixels: row.entry.kind === "done" ? 12 : 13
                // A logged take's tick is semibold; the warning keeps the font's weight.
                font.weight: row.entry.kind === "done" ? Font.DemiBold : Font.Normal
                color: row.entry.kind === "needsYou" ? Gate.state.alert : Gate.state.approve
            }
            GateSpinner {
                anchors.centerIn: parent
                visible: row.entry.kind === "working"
            }
        }
        DailiesTakeThumb {
            objectName: "loggingThumb_" + row.entry.id
            width: 72
            height: 40
            anchors.verticalCenter: parent.verticalCenter
            cornerRadius: 4
            assetID: row.entry.id
            path: row.entry.path ?? ""
            thumbnailPath: row.entry.thumbnailPath ?? ""
            duration: row.entry.seconds ?? 0
            art: row.entry.art ?? "dusk"
            preview: row.entry.preview ?? false
            opacity: row.queued ? 0.4 : 1
            Rectangle {
                anchors.fill: parent
                radius: 4
                color: "transparent"
                border.color: Gate.line.subtle
                border.width: 1
            }
        }
        Column {
            width: row.fileWidth
            spacing: 2
            anchors.verticalCenter: parent.verticalCenter
            GateText {
                width: parent.width
                text: row.entry.name
                textFormat: Text.PlainText
                font: Gate.uiFont(12.5, 500)
                color: row.ink
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            GateText {
                width: parent.width
                text: row.entry.subtitle
                textFormat: Text.PlainText
                font: Gate.uiFont(11, 400, true)
                color: Gate.text.disabled
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        GateText {
            width: 64
            anchors.verticalCenter: parent.verticalCenter
            text: row.entry.duration
            textFormat: Text.PlainText
            font: Gate.uiFont(12.5, 400, true)
            color: row.ink
        }
        GateText {
            width: 150
            anchors.verticalCenter: parent.verticalCenter
            text: row.entry.scene
            textFormat: Text.PlainText
            font: Gate.font.small
            color: row.queued ? Gate.text.disabled : Gate.text.tertiary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item {
            id: statusCell
            width: row.statusWidth
            height: 40
            anchors.verticalCenter: parent.verticalCenter
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                GateProgress {
                    id: statusBar
                    width: 80
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.entry.kind === "working" && row.entry.progress >= 0
                    value: row.entry.progress >= 0 ? row.entry.progress : undefined
                    agent: true
                }
                // A long status ends in an ellipsis inside its column, before
                // the bar and the button it shares the column with.
                GateText {
                    objectName: "loggingStatus_" + row.entry.id
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, Math.min(implicitWidth, statusCell.width
                                                - (statusBar.visible ? statusBar.width + 8 : 0)
                                                - (remedy.visible ? remedy.width + 8 : 0)))
                    text: row.entry.status
                    textFormat: Text.PlainText
                    // A working status's digits keep their places as they count.
                    font: Gate.uiFont(12.5, 400, row.entry.kind === "working")
                    color: row.entry.kind === "needsYou" ? Gate.state.alert : Gate.text.tertiary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Accessible.name: row.entry.statusAccessible
                }
                // The button stands 4 points further off than the row's gap.
                Item {
                    id: remedy
                    visible: row.entry.kind === "needsYou"
                    width: remedyButton.width + 4
                    height: remedyButton.height
                    anchors.verticalCenter: parent.verticalCenter
                    GateButton {
                        id: remedyButton
                        objectName: "loggingRemedy_" + row.entry.id
                        x: 4
                        text: row.entry.sound ? "Find sound…" : "Skip"
                        kind: row.entry.sound ? "normal" : "ghost"
                        size: "small"
                        onClicked: row.entry.sound ? row.findSound() : row.skip()
                    }
                }
            }
        }
    }
}
