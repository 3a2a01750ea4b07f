import QtQuick
import Korvessan
import QtQuick.Controls.Basic
import Korvessan.Kit

// The rooms the film has, on a track: the current one raised, the ones that
// can't be entered yet dimmed, counts where something waits. Every click
// reaches the model, which refuses a room that isn't enabled. The keys its
// help names are the View menu's: a switcher of its own on them (the watch
// titlebar's beside the film titlebar's, hidden) would leave Qt running none.
Rectangle {
    id: switcher
    objectName: "roomSwitcher"
    required property var view
    implicitWidth: row.implicitWidth + 4
    implicitHeight: row.implicitHeight + 4
    width: implicitWidth
    height: implicitHeight
    radius: 9
    color: Gate.surface.canvas
    border.width: 1
    border.color: Gate.over(Gate.line.subtle, color)

    Row {
        id: row
        x: 2
        y: 2
        spacing: 2
        Repeater {
            model: switcher.view.rooms
            delegate: Item {
                id: room
                required property var modelData
                objectName: "room-" + modelData.name
                property string title: modelData.title
                property string help: modelData.help
                property bool selected: modelData.selected
                property bool enabled_: modelData.enabled
                readonly property bool hovered: area.containsMouse
                width: label.implicitWidth + 22
                height: 24
                Accessible.role: Accessible.Button
                Accessible.name: modelData.title
                Accessible.selected: modelData.selected

                Rectangle {
                    anchors.fill: parent
                    visible: room.selected
                    radius: 7
                    color: Gate.surface.raised
                    border.width: 1
                    border.color: Gate.over(Gate.line.subtle, color)
                    GateShadow { blur: 1; offsetY: 1; color: Qt.rgba(0, 0, 0, 0.5); cornerRadius: 7 }
                }
                Row {
                    id: label
                    anchors.centerIn: parent
                    spacing: 6
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: room.title
                        font: Gate.uiFont(12, Font.Medium)
                        color: room.selected ? Gate.text.primary : room.enabled_ ? Gate.text.tertiary : Gate.text.disabled
                    }
                    Rectangle {
                        objectName: "roomBadge"
                        visible: modelData.badge !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        height: 15
                        width: Math.max(15, count.implicitWidth + 8)
                        radius: height / 2
                        color: modelData.director ? Gate.voice.director : Gate.voice.agent
                        Text {
                            textFormat: Text.PlainText
                            id: count
                            anchors.centerIn: parent
                            text: modelData.badge
                            font: Gate.uiFont(10, Font.DemiBold, true)
                            color: modelData.director ? Gate.voice.directorInk : Gate.button.steelInk
                        }
                    }
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: switcher.view.go(modelData.name)
                }
            }
        }
    }
}
