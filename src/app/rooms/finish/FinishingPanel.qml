import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Finish

// The finishing checklist: the header with the count of done items, the
// delivery strip while a delivery runs or has failed, a row per item, and
// the footer that says picture is locked and offers to unlock it.
Item {
    id: panel
    objectName: "finishingPanel"
    required property var finish
    property string selected: ""
    signal select(string id)

    Column {
        anchors.fill: parent

        Item {
            id: header
            objectName: "finishingHeader"
            width: parent.width
            height: headerColumn.implicitHeight + 16 + 12
            Column {
                id: headerColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 8
                Item {
                    width: parent.width
                    height: titleText.implicitHeight
                    GateText {
                        id: titleText
                        objectName: "finishingTitle"
                        width: parent.width - countText.implicitWidth - 8
                        text: panel.finish.header
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Gate.brandFont(17, 112, 700)
                        color: Gate.text.primary
                    }
                    GateText {
                        id: countText
                        objectName: "finishingCount"
                        anchors.right: parent.right
                        anchors.baseline: titleText.baseline
                        text: panel.finish.countLine
                        textFormat: Text.PlainText
                        font: Gate.uiFont(12, 400, true)
                        color: Gate.text.tertiary
                    }
                }
                // The bar stands 2 lower than the column's spacing.
                Item {
                    width: parent.width
                    height: bar.height + 2
                    GateProgress {
                        id: bar
                        objectName: "finishingBar"
                        y: 2
                        width: parent.width
                        value: panel.finish.doneFraction
                        agent: false
                        MotionBehavior on value { motion: "settle" }
                    }
                }
            }
            HairlineBorder { bottomEdge: true }
        }

        Flickable {
            id: list
            objectName: "finishingList"
            width: parent.width
            height: parent.height - header.height - footer.height
            contentHeight: listColumn.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: KitScrollIndicator {}
            Accessible.role: Accessible.List
            Accessible.name: panel.finish.listLabel
            Column {
                id: listColumn
                width: list.width
                Loader {
                    width: parent.width
                    active: panel.finish.showsStrip
                    visible: active
                    sourceComponent: DeliveryProgress { finish: panel.finish }
                }
                Repeater {
                    model: panel.finish.rows
                    delegate: FinishRow {
                        required property var modelData
                        width: listColumn.width
                        finish: panel.finish
                        item: modelData
                        selected: panel.selected === modelData.id
                        onTapped: panel.select(modelData.id)
                    }
                }
            }
        }

        Item {
            id: footer
            objectName: "finishingFooter"
            width: parent.width
            height: Math.max(44, Math.max(footNote.implicitHeight, unlockButton.height) + 12 + 14)
            HairlineBorder { topEdge: true }
            GateText {
                id: footNote
                objectName: "finishingFootText"
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: -1
                // At least 8 of space before the button, the row's 10 on either side of it.
                width: parent.width - 32 - unlockButton.width - 28
                text: "The edit is locked. Finishing changes color and sound, never a frame."
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font: Gate.font.small
                color: Gate.text.tertiary
            }
            GateButton {
                id: unlockButton
                objectName: "unlockPicture"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: -1
                kind: "ghost"
                size: "small"
                text: "Unlock picture…"
                onClicked: panel.finish.unlockPicture()
                help: "Unlock picture to change the edit. It’s recorded in the history."
            }
        }
    }
}
