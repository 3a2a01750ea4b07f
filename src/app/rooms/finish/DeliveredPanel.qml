import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Finish

// After a delivery: the badge and the two hero lines, a row per delivered
// file and per failed output, what is still open, where the files live, and
// the More menu back to the checklist or to deliver again.
Item {
    id: panel
    objectName: "deliveredPanel"
    required property var finish
    property bool appeared: finish.preview

    Component.onCompleted: {
        appeared = true
        finish.announceDelivered()
    }

    Column {
        anchors.fill: parent

        Column {
            id: hero
            objectName: "deliveredHero"
            width: parent.width
            topPadding: 34
            bottomPadding: 26
            spacing: 12
            Accessible.role: Accessible.StaticText
            Accessible.name: panel.finish.deliveredTitle + ", " + panel.finish.deliveredMeta
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 48
                height: 48
                radius: 24
                color: Gate.state.approveWash
                scale: panel.appeared ? 1 : 0.9
                opacity: panel.appeared ? 1 : 0
                MotionBehavior on scale {
                    enabled: !panel.finish.preview
                    motion: "settle"
                }
                MotionBehavior on opacity {
                    enabled: !panel.finish.preview
                    motion: "settle"
                }
                KitIcon {
                    anchors.centerIn: parent
                    symbol: "checkmark"
                    pixels: 16
                    font.weight: Font.DemiBold
                    color: Gate.state.approve
                }
            }
            GateText {
                objectName: "deliveredTitle"
                x: 24
                width: parent.width - 48
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: panel.finish.deliveredTitle
                textFormat: Text.PlainText
                font: Gate.brandFont(24, 120, 800)
                color: Gate.text.primary
            }
            GateText {
                objectName: "deliveredMeta"
                x: 24
                width: parent.width - 48
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: panel.finish.deliveredMeta
                textFormat: Text.PlainText
                font: Gate.uiFont(13, 400)
                color: Gate.text.tertiary
            }
        }

        Flickable {
            id: list
            objectName: "deliveredList"
            width: parent.width
            height: parent.height - hero.height - footer.height
            contentHeight: listColumn.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: KitScrollIndicator {}
            // Along the list's top edge, over the first row.
            Hairline { z: 1; width: listColumn.width; color: Gate.line.subtle }
            Column {
                id: listColumn
                width: list.width
                Repeater {
                    model: panel.finish.fileRows
                    delegate: FileRow {
                        required property var modelData
                        width: listColumn.width
                        finish: panel.finish
                        file: modelData
                    }
                }
                Repeater {
                    model: panel.finish.failedRows
                    delegate: Item {
                        id: failedRow
                        required property var modelData
                        objectName: "failedRow-" + modelData.id
                        width: listColumn.width
                        height: 36 + 20
                        Hairline { color: Gate.line.subtle }
                        Rectangle {
                            x: 18
                            anchors.verticalCenter: parent.verticalCenter
                            width: 36
                            height: 36
                            radius: 7
                            color: Gate.state.alertWash
                            KitIcon {
                                anchors.centerIn: parent
                                symbol: "exclamationmark.triangle"
                                pixels: 13
                                font.weight: Font.Medium
                                color: Gate.state.alert
                            }
                        }
                        Column {
                            x: 18 + 36 + 12
                            anchors.verticalCenter: parent.verticalCenter
                            // The row's 12 on either side of the space before Retry.
                            width: parent.width - x - 18 - failedRetry.width - 24
                            spacing: 1
                            GateText {
                                objectName: "failedName"
                                width: parent.width
                                text: failedRow.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: Gate.font.body
                                color: Gate.text.primary
                            }
                            GateText {
                                width: parent.width
                                text: failedRow.modelData.message
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: Gate.uiFont(12, 400, true)
                                color: Gate.state.alert
                            }
                        }
                        GateButton {
                            id: failedRetry
                            objectName: "failedRetry"
                            anchors.right: parent.right
                            anchors.rightMargin: 18
                            anchors.verticalCenter: parent.verticalCenter
                            size: "small"
                            text: "Retry"
                            onClicked: panel.finish.retry(failedRow.modelData.id)
                        }
                    }
                }
                Item {
                    visible: panel.finish.openNotice !== ""
                    width: listColumn.width
                    height: visible ? notice.height + 32 : 0
                    Rectangle {
                        id: notice
                        objectName: "openNotice"
                        x: 18
                        y: 16
                        width: parent.width - 36
                        // As tall as its icon's 13-point line, or the
                        // sentence where that wraps taller.
                        height: Math.max(noticeIcon.height, noticeText.implicitHeight) + 28
                        radius: 10
                        color: Gate.surface.panel
                        border.width: 1
                        border.color: Gate.over(Qt.rgba(Gate.state.alert.r, Gate.state.alert.g, Gate.state.alert.b, 0.45), color)
                        Accessible.role: Accessible.StaticText
                        Accessible.name: noticeText.text
                        KitIcon {
                            id: noticeIcon
                            objectName: "icon"
                            x: 14
                            height: Gate.naturalLine(Gate.uiFont(13, Font.Medium))
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "exclamationmark.triangle"
                            pixels: 13
                            font.weight: Font.Medium
                            color: Gate.state.alert
                        }
                        GateText {
                            id: noticeText
                            objectName: "openNoticeText"
                            x: noticeIcon.x + noticeIcon.width + 10
                            anchors.verticalCenter: parent.verticalCenter
                            // The row's 10 before the space that ends it.
                            width: parent.width - x - 10 - 14
                            text: panel.finish.openNotice
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            font: Gate.uiFont(12.5, 400)
                            color: Gate.text.primary
                        }
                    }
                }
            }
        }

        Item {
            id: footer
            width: parent.width
            height: Math.max(44, footText.implicitHeight + 26)
            HairlineBorder { topEdge: true }
            GateText {
                id: footText
                objectName: "deliveredFooter"
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32
                text: panel.finish.footer
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Gate.font.small
                color: Gate.text.tertiary
            }
        }
    }

    Item {
        id: more
        objectName: "moreMenu"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        width: 28
        height: 28
        Accessible.role: Accessible.Button
        Accessible.name: "More"
        KitIcon {
            anchors.centerIn: parent
            symbol: "ellipsis"
            pixels: 13
            font.weight: Font.Medium
            color: Gate.text.secondary
        }
        MouseArea {
            id: moreArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: moreMenu.open()
        }
        readonly property string help: "More"
        GateMenu {
            id: moreMenu
            objectName: "moreMenuList"
            anchor: more
            entries: [{ "title": "Back to the Checklist" }, { "title": "Deliver Again…" }]
            onChosen: (index) => index === 0 ? panel.finish.backToChecklist() : panel.finish.deliverAgain()
        }
    }
}
