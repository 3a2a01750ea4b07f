import QtQuick
import Korvessan
import Korvessan.Kit

// A setup's head: its number, name and count, and what it needs.
Item {
    id: group
    property var item: ({})
    // The list's width class: 0 narrow, 1 medium, 2 wide.
    property int step: 0
    objectName: "group-" + (item.id || "")
    implicitHeight: (item.first ? 0 : 20) + stack.implicitHeight + 10

    Column {
        id: stack
        x: 8
        y: group.item.first ? 0 : 20
        width: parent.width - 16
        spacing: 6
        Item {
            width: parent.width
            height: Math.max(22, name.implicitHeight)
            Rectangle {
                id: badge
                width: Math.max(22, number.implicitWidth + 8)
                height: 22
                radius: 6
                color: Gate.surface.raised
                border.width: 1
                border.color: Gate.over(Gate.line.subtle, color)
                anchors.verticalCenter: parent.verticalCenter
                GateText {
                    id: number
                    anchors.centerIn: parent
                    text: String(group.item.number)
                    textFormat: Text.PlainText
                    font: Gate.uiFont(11.5, 600, true)
                    color: Gate.text.primary
                }
            }
            GateText {
                id: name
                objectName: "groupName"
                anchors.left: badge.right
                anchors.leftMargin: 10
                anchors.right: count.left
                // The space before the count, with the row's 10 on either side.
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                text: group.item.name || ""
                textFormat: Text.PlainText
                font: Gate.uiFont([13, 14, 15][group.step], 600)
                color: Gate.text.primary
            }
            GateText {
                id: count
                objectName: "groupCount"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: group.item.count || ""
                textFormat: Text.PlainText
                font: Gate.font.mono
                color: Gate.text.disabled
            }
        }
        GateText {
            objectName: "groupNeeds"
            visible: (group.item.needs || "") !== ""
            x: 32
            width: Math.min(980, parent.width - 32)
            text: group.item.needs || ""
            wrapMode: Text.Wrap
            lineSpacing: 2
            font: Gate.uiFont([12.5, 13.5, 13.5][group.step], 400)
            color: Gate.text.secondary
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Gate.line.strong
    }
}
