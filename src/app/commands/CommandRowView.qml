import QtQuick
import Korvessan
import Korvessan.Kit

// One row of the palette: icon, number, the title with its matched letters
// heavier, and at the right the reason it can't run, its keys or a caption.
Item {
    id: rowView
    objectName: "commandRow"
    required property var row
    property bool selected: false
    signal picked()
    // The pointer over the row, where it stands in the window.
    signal hovered(point at)
    height: 36
    readonly property string title: row.title
    readonly property string subText: row.sub
    readonly property bool disabled: row.disabled
    Accessible.role: Accessible.Button
    Accessible.name: row.spoken
    Accessible.description: row.reason
    Accessible.selectable: true
    Accessible.selected: rowView.selected

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: rowView.selected ? Gate.surface.hover : "transparent"
    }
    Row {
        id: leading
        objectName: "commandLeading"
        x: 12
        height: parent.height
        spacing: 12
        // Up to the space after the title, with the row's 12 before it and,
        // when the trailing part shows, after it.
        width: parent.width - 24 - 12 - (trailing.width > 0 ? trailing.width + 12 : 0)
        clip: true
        Item {
            width: 15
            height: parent.height
            PinMark { visible: row.icon === "mappin"; anchors.centerIn: parent; size: 11; color: Gate.voice.director }
            GemMark { visible: row.icon === "diamond"; anchors.centerIn: parent; size: 8 }
            KitIcon {
                anchors.centerIn: parent
                symbol: row.icon === "mappin" || row.icon === "diamond" ? "" : row.icon
                pixels: 13
                font.weight: Font.Medium
                color: Gate.text.tertiary
            }
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            GateText {
                id: number
                objectName: "commandNumber"
                visible: row.number !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: row.number
                textFormat: Text.PlainText
                font: Gate.uiFont(12, 600, true)
                color: Gate.voice.director
            }
            TextRunLine {
                objectName: "commandTitle"
                anchors.verticalCenter: parent.verticalCenter
                size: 13
                // What the icon and the number leave of the row, the title
                // ending there in an ellipsis.
                elideWidth: Math.max(0, leading.width - 15 - 12 - (number.visible ? number.implicitWidth + 6 : 0))
                runs: (row.runs || []).map(r => ({
                    text: r.text,
                    weight: r.hit ? 600 : 400,
                    color: r.hit ? (row.disabled ? Gate.text.tertiary : Gate.text.primary)
                                 : (row.disabled ? Gate.text.disabled
                                                 : (r.sub ? Gate.text.tertiary : Gate.text.primary))
                }))
            }
        }
    }
    Item {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 12
        height: parent.height
        width: row.disabled ? reasonText.implicitWidth
             : row.keys.length > 0 ? caps.implicitWidth : captionText.implicitWidth
        GateText {
            id: reasonText
            objectName: "commandReason"
            visible: row.disabled
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            text: row.reason
            textFormat: Text.PlainText
            font: Gate.font.small
            color: Gate.text.disabled
        }
        KeyCaps {
            id: caps
            objectName: "commandKeys"
            visible: !row.disabled && row.keys.length > 0
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            keys: row.keys
            small: true
        }
        GateText {
            id: captionText
            objectName: "commandCaption"
            visible: !row.disabled && row.keys.length === 0 && row.caption !== ""
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            text: row.caption
            textFormat: Text.PlainText
            font: Gate.font.small
            color: Gate.text.disabled
        }
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: rowView.hovered(mapToItem(null, mouseX, mouseY))
        onPositionChanged: (mouse) => rowView.hovered(mapToItem(null, mouse.x, mouse.y))
        onClicked: rowView.picked()
    }
}
