import QtQuick
import Korvessan
import Korvessan.Kit

// One way out of a can't-do notice: its take, the label and detail, the
// editor's own pick, and a lock when it would unlock scenes.
Rectangle {
    id: row
    objectName: "cantChoice"
    property var choice: ({})
    readonly property bool on: choice.on || false
    readonly property bool selected: on
    signal picked

    // The row's items, centred on one another, and 8 above and below them.
    implicitHeight: items.height + 16
    radius: 8
    color: Gate.surface.raised
    border.color: Gate.over(on ? Gate.text.primary : Gate.line.subtle, color)
    border.width: on ? 1.5 : 1
    Accessible.role: Accessible.Button
    Accessible.name: choice.label || ""
    Accessible.description: choice.recommended ? "The editor would pick this" : ""
    Accessible.selectable: true
    Accessible.selected: on
    Accessible.onPressAction: row.picked()
    // Tab stops on a way out; Space or Return picks it.
    readonly property bool tabStop: true
    Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) row.picked(); }
    Keys.onReturnPressed: row.picked()
    Keys.onEnterPressed: row.picked()
    FocusRing {}

    MouseArea {
        anchors.fill: parent
        onClicked: row.picked()
    }
    Row {
        id: items
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - 20
        spacing: 10
        TakeThumb {
            objectName: "cantChoiceTake"
            visible: row.choice.hasTake || false
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            height: 36
            scene: row.choice.scene || 2
            thumbnailPath: row.choice.thumbnail || ""
        }
        Column {
            id: words
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: row.choice.hasTake ? 0 : 2
            width: items.width - (row.choice.hasTake ? 74 : 0) - (pickChip.visible ? pickChip.width + 10 : 0)
                   - (lockOpen.visible ? 21 : 0)
            GateText {
                objectName: "cantChoiceLabel"
                width: parent.width - parent.leftPadding
                text: row.choice.label || ""
                wrapMode: Text.Wrap
                font: Gate.uiFont(12.5, 400)
                lineHeight: 18.125
                color: Gate.text.primary
            }
            GateText {
                objectName: "cantChoiceDetail"
                visible: (row.choice.detail || "") !== ""
                width: parent.width - parent.leftPadding
                text: row.choice.detail || ""
                wrapMode: Text.Wrap
                font: Gate.uiFont(11.5, 400)
                lineHeight: 16.675
                color: Gate.text.tertiary
            }
        }
        Chip {
            id: pickChip
            objectName: "idPickThis"
            visible: row.choice.recommended || false
            anchors.verticalCenter: parent.verticalCenter
            text: "I’d pick this"
            style: "agent"
        }
        KitIcon {
            id: lockOpen
            visible: row.choice.unlocks || false
            anchors.verticalCenter: parent.verticalCenter
            objectName: "cantChoiceUnlocks"
            symbol: "lock.open"
            pixels: 11
            font.weight: Font.Medium
            color: Gate.text.tertiary
        }
    }
}
