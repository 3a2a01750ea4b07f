import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit

// The settings window's column of tabs, 196 wide; a row chooses its tab,
// also the tab on screen (which empties its page stack).
Rectangle {
    id: sidebar
    objectName: "settingsSidebar"
    required property var tabs
    property string tab: "general"
    signal chosen(string tab)
    width: 196
    color: Qt.rgba(Gate.surface.panel.r, Gate.surface.panel.g, Gate.surface.panel.b, 0.5)

    Column {
        x: 10
        y: 12
        width: parent.width - 20
        spacing: 2
        Repeater {
            model: sidebar.tabs
            delegate: Rectangle {
                id: row
                required property var modelData
                readonly property bool selected: sidebar.tab === modelData.id
                objectName: "settingsTab-" + modelData.id
                readonly property string tooltip: modelData.tooltip
                width: parent.width
                height: 30
                radius: 7
                color: selected ? Gate.surface.raised : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: modelData.title
                Accessible.selected: selected

                Row {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 9
                    Item {
                        width: 18
                        height: 18
                        anchors.verticalCenter: parent.verticalCenter
                        // The editor's glyph is a drawn diamond.
                        Rectangle {
                            visible: row.modelData.id === "editor"
                            anchors.centerIn: parent
                            width: 8
                            height: 8
                            radius: 1.5
                            rotation: 45
                            color: row.selected ? Gate.text.primary : Gate.text.secondary
                        }
                        KitIcon {
                            objectName: "settingsTabGlyph"
                            visible: row.modelData.id !== "editor"
                            anchors.centerIn: parent
                            symbol: row.modelData.icon
                            pixels: 13
                            font.weight: Font.Medium
                            color: row.selected ? Gate.text.primary : Gate.text.secondary
                        }
                    }
                    GateText {
                        objectName: "settingsTabTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.title
                        textFormat: Text.PlainText
                        font: Gate.uiFont(13, row.selected ? 500 : 400)
                        color: row.selected ? Gate.text.primary : Gate.text.secondary
                    }
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: sidebar.chosen(row.modelData.id)
                }
                readonly property string help: tooltip
            }
        }
    }
}
