import QtQuick
import Korvessan
import Korvessan.Kit

// A card's context menu: its items and which are enabled come from the
// screen's model; a click outside closes it.
Item {
    id: menu
    property var model                  // FilmsViewModel
    property string filmID
    property var items: []
    anchors.fill: parent
    visible: false
    z: 10

    function show(id, x, y) {
        filmID = id
        items = model.menuFor(id)
        panel.x = Math.min(x, width - panel.width - 8)
        panel.y = Math.min(y, height - panel.height - 8)
        visible = true
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: menu.visible = false
    }

    Rectangle {
        id: panel
        objectName: "cardMenu"
        width: 230
        height: column.implicitHeight + 8
        radius: 8
        color: Gate.surface.raised
        border.color: Gate.line.subtle
        Column {
            id: column
            x: 4
            y: 4
            width: parent.width - 8
            Repeater {
                model: menu.items
                delegate: Item {
                    required property var modelData
                    width: column.width
                    height: modelData.divider ? 9 : 26
                    Hairline { visible: modelData.divider; anchors.verticalCenter: parent.verticalCenter }
                    Rectangle {
                        visible: !modelData.divider
                        anchors.fill: parent
                        radius: 5
                        color: rowHover.hovered && modelData.enabled ? Gate.surface.sunken : "transparent"
                        HoverHandler { id: rowHover }
                        Text {
                            x: 8
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: modelData.label
                            font: Gate.font.body
                            color: modelData.enabled ? Gate.text.primary : Gate.text.disabled
                        }
                        TapHandler {
                            enabled: modelData.enabled
                            onTapped: {
                                menu.visible = false
                                menu.model.menuChose(menu.filmID, modelData.label)
                            }
                        }
                    }
                }
            }
        }
    }
}
