import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.System

// Sharing a kept cut with people outside the film: screening links shown as
// not set up, a screening copy exported where the director chooses, and the
// request that files outside notes. Done and Return close it.
Column {
    id: sheet
    objectName: "shareSheet"
    required property var film
    width: parent ? parent.width : 580

    ShareSheetModel { id: share; film: sheet.film }

    Accessible.role: Accessible.Dialog
    Accessible.name: share.title

    // Taken down and fading, it takes no key.
    property bool leaving: false
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: !sheet.leaving
        onActivated: share.done()
    }

    component Card: SystemCardBackground {
        width: parent ? parent.width : 536
    }
    SystemSheetHead {
        objectName: "shareHead"
        title: share.title
        subtitle: share.subtitle
    }

    Column {
        x: 22
        width: parent.width - 44
        topPadding: 14
        bottomPadding: 14
        spacing: 14

        Card {
            objectName: "sharingNotice"
            height: notice.implicitHeight + 24
            Accessible.role: Accessible.StaticText
            Accessible.name: notice.lead + notice.rest
            KitIcon {
                id: noticeIcon
                x: 14
                y: 14
                symbol: share.offline ? "wifi.slash" : "lock"
                pixels: 12
                color: Gate.text.secondary
            }
            GateText {
                id: notice
                objectName: "noticeText"
                x: noticeIcon.x + noticeIcon.width + 10
                y: 12
                width: parent.width - x - 14
                // Two runs in one wrapping line: the first semibold in the
                // primary colour, the rest regular in the secondary one. Both
                // are the sheet's own words, never data.
                readonly property string lead: "Sharing isn’t set up on this computer. "
                readonly property string rest: "Korvessan has no screening service yet. You can still share a copy yourself."
                text: "<span style=\"color:" + Gate.text.primary + "; font-weight:600\">" + lead + "</span>"
                    + "<span style=\"color:" + Gate.text.secondary + "\">" + rest + "</span>"
                textFormat: Text.RichText
                wrapMode: Text.WordWrap
                font: Gate.uiFont(12.5, 400)
                color: Gate.text.secondary
            }
        }

        Row {
            width: parent.width
            spacing: 8
            Accessible.role: Accessible.StaticText
            Accessible.name: "Screening link, not available"
            Item {
                width: parent.width - copyLink.width - 8
                height: 28
                GateFieldBackground { anchors.fill: parent; focused: false; error: false }
                KitIcon {
                    id: linkIcon
                    objectName: "linkSymbol"
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "link"
                    pixels: 11
                    font.weight: Font.Medium
                    color: Gate.text.tertiary
                }
                GateText {
                    x: linkIcon.x + linkIcon.width + 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "No link yet"
                    textFormat: Text.PlainText
                    font: Gate.uiFont(12, 400, true)
                    color: Gate.text.disabled
                }
            }
            GateButton {
                id: copyLink
                text: "Copy link"
                enabled: false
            }
        }

        Card {
            height: options.implicitHeight
            enabled: false
            // Disabled, each row draws itself at half.
            Column {
                id: options
                width: parent.width
                SettingsRow {
                    first: true
                    label: "Viewers can leave notes"
                    detail: "Notes arrive in the Cut room’s Outside tab for you to accept, edit or decline."
                    GateSwitch { on: share.linkNotes }
                }
                SettingsRow {
                    label: "Link expires"
                    GateSelect {
                        options: [{ value: 0, title: share.expiryText }]
                        selection: 0
                    }
                }
                SettingsRow {
                    label: "Require a password"
                    GateSwitch { on: share.linkPassword }
                }
                SettingsRow {
                    label: "Allow download"
                    detail: "Off: viewers can only stream, with a watermark of their name."
                    GateSwitch { on: share.linkDownload }
                }
            }
        }

        Column {
            width: parent.width
            spacing: 6
            topPadding: 4
            SectionLabel { text: "Share it yourself" }
            Card {
                height: yourself.implicitHeight
                Column {
                    id: yourself
                    width: parent.width
                    SettingsRow {
                        objectName: "exportRow"
                        first: true
                        label: "Export a screening copy"
                        detail: share.exportDetail
                        Row {
                            spacing: 8
                            RingSpinner {
                                objectName: "exportSpinner"
                                visible: share.exportState === "running"
                                size: 14
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            GateText {
                                visible: share.exportState === "running"
                                text: "Exporting"
                                textFormat: Text.PlainText
                                font: Gate.font.small
                                color: Gate.text.tertiary
                            }
                            GateButton {
                                objectName: "exportButton"
                                visible: share.exportState === "idle" || share.exportState === "failed"
                                text: "Export…"
                                enabled: share.canExport
                                onClicked: share.startExport()
                            }
                            GateButton {
                                visible: share.exportState === "done"
                                text: "Show in Files"
                                onClicked: share.showInFiles()
                            }
                        }
                    }
                    SettingsRow {
                        label: "Bring their notes in"
                        detail: "Paste what people send you into your editor. Their notes land in the Cut room’s Outside tab for you to accept."
                        GateButton {
                            objectName: "copyRequest"
                            text: share.copiedRequest ? "Copied" : "Copy request"
                            help: "Copies words you can paste into Claude Code or Codex, followed by the notes you got."
                            icon: share.copiedRequest ? "checkmark" : ""
                            enabled: share.canCopyRequest
                            onClicked: share.copyRequest()
                        }
                    }
                }
            }
        }
    }

    SheetFooter {
        objectName: "shareFoot"
        systemLine: true
        trailing: [
            GateButton {
                id: otherCut
                visible: share.otherCuts.length > 0
                text: "Share a different cut…"
                kind: "ghost"
                onClicked: cutMenu.open()
                GateMenu {
                    id: cutMenu
                    anchor: otherCut
                    entries: share.otherCuts.map(c => ({ "title": c.name }))
                    onChosen: (index) => share.pickCut(share.otherCuts[index].id)
                }
            },
            GateButton {
                text: "Done"
                kind: "steel"
                onClicked: share.done()
            }
        ]
    }
}
