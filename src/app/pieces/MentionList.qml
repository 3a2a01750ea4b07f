import QtQuick
import Korvessan
import Korvessan.Kit

// The mentions offered under the "@": one row per entry with its tile, name
// and summary, the lit row on the hover surface, then the hints. Clicking a
// row picks it; hovering moves nothing.
Rectangle {
    id: list
    objectName: "mentionList"
    property var items: []
    property int selected: 0
    property var pick: null
    implicitWidth: 340
    width: 340
    implicitHeight: column.implicitHeight + 12
    height: implicitHeight
    radius: 8
    color: Gate.surface.panel
    border.width: 1
    border.color: Gate.over(Gate.line.strong, color)

    Column {
        id: column
        x: 6
        y: 6
        width: parent.width - 12
        spacing: 1
        Repeater {
            model: list.items
            Rectangle {
                id: row
                required property var modelData
                required property int index
                objectName: "mentionRow-" + index
                readonly property bool lit: index === Math.min(list.selected, list.items.length - 1)
                width: column.width
                height: label.implicitHeight + 10
                radius: 6
                color: lit ? Gate.surface.hover : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: modelData.name
                Accessible.onPressAction: if (list.pick) list.pick(index)
                Row {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 9
                    LibraryIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: row.modelData.icon || ""
                        size: 22
                    }
                    Column {
                        id: label
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 1
                        GateText {
                            objectName: "mentionRowName"
                            width: Math.min(implicitWidth, column.width - 47 - 9)
                            text: row.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Gate.uiFont(12.5, 600)
                            color: Gate.text.primary
                        }
                        GateText {
                            width: Math.min(implicitWidth, column.width - 47 - 9)
                            text: row.modelData.summary
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Gate.font.caption
                            color: Gate.text.tertiary
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: if (list.pick) list.pick(row.index)
                }
            }
        }
        Item {
            width: column.width
            height: hint.implicitHeight + 5
            GateText {
                id: hint
                x: 8
                y: 5
                text: "↑↓ to move, ↩ to choose"
                textFormat: Text.PlainText
                color: Gate.text.disabled
                font: Gate.font.caption
            }
            GateText {
                objectName: "mentionHintLibrary"
                anchors.right: parent.right
                anchors.rightMargin: 8
                y: 5
                text: "Window › Library"
                textFormat: Text.PlainText
                color: Gate.text.disabled
                font: Gate.font.caption
            }
        }
    }
}
