import QtQuick
import Korvessan.Kit

// The mentions offered under the "@": one row per entry with its symbol,
// name and summary, the lit row on the hover surface, and two hints.
Rectangle {
    id: list
    objectName: "mentionList"
    property var items: []
    property int selected: 0
    property var pick: null
    implicitWidth: 340
    width: 340
    implicitHeight: column.implicitHeight + 12
    radius: 10
    color: Gate.surface.raised
    border.width: 1
    border.color: Gate.line.strong

    Column {
        id: column
        x: 6
        y: 6
        width: parent.width - 12
        Repeater {
            model: list.items
            Rectangle {
                id: row
                required property var modelData
                required property int index
                objectName: "mentionRow-" + index
                width: column.width
                height: 30
                radius: 6
                color: index === list.selected ? Gate.surface.hover : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: modelData.name
                Accessible.onPressAction: if (list.pick) list.pick(index)
                Text {
                    id: symbol
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: Gate.glyph(row.modelData.icon || "play.rectangle")
                    textFormat: Text.PlainText
                    font.family: Gate.iconFamily
                    font.pixelSize: 14
                    color: Gate.voice.director
                }
                Text {
                    id: name
                    x: 30
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - 38)
                    text: row.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Gate.text.primary
                    font: Gate.font.body
                }
                Text {
                    anchors.left: name.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.summary
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Gate.text.tertiary
                    font: Gate.font.small
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: if (list.pick) list.pick(row.index)
                }
            }
        }
        Item {
            width: column.width
            height: 26
            Text {
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "↑↓ to move, ↩ to choose"
                textFormat: Text.PlainText
                color: Gate.text.tertiary
                font: Gate.font.small
            }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "Window › Library"
                textFormat: Text.PlainText
                color: Gate.text.tertiary
                font: Gate.font.small
            }
        }
    }
}
