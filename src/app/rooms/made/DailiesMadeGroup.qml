import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// The media made for the film, as a group of the Dailies sidebar's list under
// the two bins: a row a made item; choosing one opens where it came from
// beside it. Nothing made, nothing shown.
Column {
    id: madeGroup
    objectName: "dailiesMadeGroup"
    property var model
    readonly property MadeView made: MadeView { film: madeGroup.model || null }
    visible: made.rows.length > 0
    width: parent ? parent.width : 0

    // The heading's line is 11 high, 14 above it and 6 below.
    Item {
        objectName: "madeHeadingBlock"
        width: parent.width
        height: visible ? 14 + heading.height + 6 : 0
        visible: madeGroup.visible
        SectionLabel {
            id: heading
            objectName: "madeHeading"
            x: 9
            y: 14
            height: 11
            verticalAlignment: Text.AlignVCenter
            text: "Made"
        }
    }
    Repeater {
        model: madeGroup.made.rows
        delegate: Item {
            id: row
            required property var modelData
            objectName: "madeRow"
            readonly property bool selected: modelData.selected
            readonly property string help: modelData.help
            width: madeGroup.width
            height: 30
            Accessible.role: Accessible.Button
            Accessible.name: modelData.spoken
            Accessible.selected: selected
            Accessible.onPressAction: madeGroup.made.toggleRow(modelData.assetID)
            Rectangle {
                anchors.fill: parent
                radius: 7
                color: row.selected ? Gate.surface.raised : "transparent"
                border.width: row.selected ? 1 : 0
                border.color: Gate.over(Gate.line.subtle, color)
            }
            Row {
                x: 9
                width: parent.width - 18
                height: parent.height
                spacing: 9
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 15
                    symbol: row.modelData.symbol
                    pixels: 11.5
                    color: Gate.text.tertiary
                }
                GateText {
                    objectName: "madeAsked"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 15 - 9 - (length.visible ? length.implicitWidth + 9 : 0)
                    text: row.modelData.asked
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Gate.uiFont(13, Font.Normal)
                    color: row.selected ? Gate.text.primary : Gate.text.secondary
                }
                GateText {
                    id: length
                    objectName: "madeLength"
                    visible: row.modelData.length !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.length
                    textFormat: Text.PlainText
                    font: Gate.uiFont(11, Font.Medium, true)
                    color: Gate.text.disabled
                }
            }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                onClicked: madeGroup.made.toggleRow(row.modelData.assetID)
            }
            KitPopover {
                id: rowPopover
                presented: row.selected && !madeGroup.made.isPreview
                edge: "trailing"
                anchorToggles: true
                // The card grows as its piece plays alone; it stays in the
                // room, clear of the window's titlebar.
                within: "roomContent"
                onDismissed: madeGroup.made.rowClosed(row.modelData.assetID)
                Rectangle {
                    color: Gate.surface.panel
                    width: card.width
                    height: card.height
                    MadeProvenance {
                        id: card
                        made: madeGroup.made
                        assetID: row.modelData.assetID
                        showsDailies: false
                        maxHeight: rowPopover.roomHeight
                    }
                }
            }
        }
    }
}
