import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.System

// Finding moved footage again: the folder chosen, the search's progress, one
// row per offline take with its state, and Relink for the takes found.
// Escape (through the sheet's frame) and Cancel stop the search and close.
Column {
    id: sheet
    objectName: "relinkSheet"
    required property var film
    readonly property alias topOffset: relinkModel.topOffset
    width: parent ? parent.width : 620

    RelinkSheetModel { id: relinkModel; film: sheet.film }
    Component.onCompleted: relinkModel.appear()
    Component.onDestruction: relinkModel.disappear()
    function dismiss() { relinkModel.cancel() }

    Accessible.role: Accessible.Dialog
    Accessible.name: "Find missing footage"

    // Taken down and fading, it takes no key.
    property bool leaving: false
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: !sheet.leaving
        onActivated: relinkModel.relink()
    }

    SystemSheetHead {
        objectName: "relinkHead"
        title: "Find missing footage"
        subtitle: "Point to the folder or drive with the original files. Korvessan matches them by name and length, and looks through every folder inside."
    }

    Column {
        x: 22
        width: parent.width - 44
        topPadding: 14
        bottomPadding: 14
        spacing: 14

        Row {
            width: parent.width
            spacing: 8
            Item {
                width: parent.width - chooseButton.width - 8
                height: 28
                anchors.verticalCenter: parent.verticalCenter
                GateFieldBackground { anchors.fill: parent; focused: false; error: false }
                KitIcon {
                    id: folderIcon
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "folder"
                    pixels: 11
                    font.weight: Font.Medium
                    color: Gate.text.tertiary
                }
                GateText {
                    objectName: "folderText"
                    x: folderIcon.x + folderIcon.width + 8
                    // The row's 8 before the space that ends it, in the padding.
                    width: parent.width - x - 8 - 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: relinkModel.folderText
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    elide: Text.ElideMiddle
                    font: Gate.font.body
                    color: relinkModel.hasFolder ? Gate.text.primary : Gate.text.disabled
                }
            }
            GateButton {
                id: chooseButton
                text: "Choose…"
                anchors.verticalCenter: parent.verticalCenter
                onClicked: relinkModel.choose()
            }
        }

        // The mark, the words and the bar centred on one another, 8 apart,
        // as high as the tallest of them.
        Row {
            objectName: "progressRow"
            visible: relinkModel.hasFolder
            width: parent.width
            spacing: 8
            Accessible.role: Accessible.StaticText
            Accessible.name: relinkModel.progressText
            RingSpinner {
                id: spinner
                objectName: "searchSpinner"
                visible: relinkModel.running
                size: 14
                anchors.verticalCenter: parent.verticalCenter
            }
            KitIcon {
                id: doneMark
                objectName: "searchDone"
                visible: !relinkModel.running
                anchors.verticalCenter: parent.verticalCenter
                symbol: "checkmark"
                pixels: 11
                font.weight: Font.DemiBold
                color: Gate.text.tertiary
            }
            GateText {
                id: progressText
                objectName: "progressText"
                readonly property real mark: relinkModel.running ? spinner.width : doneMark.width
                // Up to the space of at least 8 before the bar, the row's 8
                // on either side of it.
                width: parent.width - mark - 8 - 8 - 8 - 8 - bar.width
                anchors.verticalCenter: parent.verticalCenter
                text: relinkModel.progressText
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font: Gate.font.small
                color: Gate.text.tertiary
            }
            Item {
                width: 8
                height: 1
            }
            GateProgress {
                id: bar
                objectName: "relinkProgress"
                width: 160
                anchors.verticalCenter: parent.verticalCenter
                value: relinkModel.progress
            }
        }

        SystemCardBackground {
            objectName: "relinkList"
            width: parent.width
            height: Math.min(290, rowsColumn.implicitHeight + 8)
            fill: Gate.surface.sunken
            // The 4 above and below scroll with the rows, which pass on to
            // the card's edges.
            KitScrollView {
                objectName: "relinkScroll"
                anchors.fill: parent
                contentHeight: rowsColumn.implicitHeight + 8
                Column {
                    id: rowsColumn
                    x: 14
                    y: 4
                    width: parent.width - 28
                    Repeater {
                        model: relinkModel.rows
                        delegate: Item {
                            objectName: "relinkRow"
                            required property var modelData
                            required property int index
                            width: rowsColumn.width
                            height: Math.max(36, rowText.implicitHeight + 12)
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData.accessible
                            SystemHairline {
                                objectName: "relinkRowLine"
                                visible: index > 0
                                width: parent.width
                            }
                            Item {
                                id: stateMark
                                width: 18
                                height: 18
                                anchors.verticalCenter: parent.verticalCenter
                                RingSpinner {
                                    objectName: "rowSpinner"
                                    visible: modelData.status === "searching"
                                    size: 12
                                    anchors.centerIn: parent
                                }
                                KitIcon {
                                    visible: modelData.status !== "searching"
                                    anchors.centerIn: parent
                                    symbol: modelData.status === "found" ? "checkmark"
                                          : modelData.status === "waiting" ? "externaldrive" : "exclamationmark.triangle"
                                    pixels: 11
                                    font.weight: modelData.status === "found" ? Font.DemiBold : Font.Normal
                                    color: modelData.status === "found" ? Gate.state.approve
                                         : modelData.status === "waiting" ? Gate.text.disabled : Gate.state.alert
                                }
                            }
                            Column {
                                id: rowText
                                x: stateMark.width + 10
                                width: parent.width - x - chip.width - 10
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 1
                                GateText {
                                    objectName: "rowLabel"
                                    width: parent.width
                                    text: modelData.label
                                    textFormat: Text.PlainText
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    font: Gate.uiFont(12.5, 500)
                                    color: Gate.text.primary
                                }
                                GateText {
                                    objectName: "rowPath"
                                    width: parent.width
                                    text: modelData.displayPath
                                    textFormat: Text.PlainText
                                    maximumLineCount: 1
                                    elide: Text.ElideMiddle
                                    font: Gate.uiFont(11.5, 400, true)
                                    color: Gate.text.tertiary
                                }
                            }
                            Chip {
                                id: chip
                                objectName: "rowChip"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.chip
                                style: modelData.status === "found" ? "ok"
                                     : modelData.status === "notFound" || modelData.status === "wrongLength" ? "bad" : "plain"
                            }
                        }
                    }
                }
            }
        }
    }

    SheetFooter {
        objectName: "relinkFoot"
        systemLine: true
        leading: [
            GateText {
                text: "Unmatched takes stay offline. Notes on them are kept."
                textFormat: Text.PlainText
                font: Gate.font.small
                color: Gate.text.tertiary
            }
        ]
        trailing: [
            GateButton {
                text: "Cancel"
                kind: "ghost"
                onClicked: relinkModel.cancel()
            },
            GateButton {
                objectName: "relinkButton"
                text: relinkModel.relinkTitle
                kind: "steel"
                enabled: relinkModel.canRelink
                onClicked: relinkModel.relink()
            }
        ]
    }
}
