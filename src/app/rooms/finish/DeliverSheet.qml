import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Finish

// Sending the cut out as files: the outputs to tick, the size, the folder and
// the desktop link; the footer counts the files, about how large they are and
// the room left, and Deliver hands them to the film's delivery run.
Column {
    id: sheet
    objectName: "deliverSheet"
    required property var film
    width: parent ? parent.width : 640

    DeliverSheetView { id: deliverView; film: sheet.film }
    Component.onCompleted: deliverView.appear()

    Accessible.role: Accessible.Dialog
    Accessible.name: deliverView.accessibilityLabel

    // Taken down and fading, it takes no key.
    property bool leaving: false
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: !sheet.leaving
        onActivated: deliverView.deliver()
    }

    component CheckMark: Rectangle {
        property bool on: false
        width: 15
        height: 15
        radius: 4
        color: on ? Gate.steel[9] : Gate.surface.sunken
        border.width: on ? 0 : 1
        border.color: Gate.over(Gate.line.strong, color)
        KitIcon {
            anchors.centerIn: parent
            visible: parent.on
            symbol: "checkmark"
            pixels: 9
            font.bold: true
            color: Gate.steel[1]
        }
    }

    // A warning on the panel colour with an alert edge: its symbol, its
    // sentence, and in the sound box the button that fixes it.
    component WarningBox: Rectangle {
        id: box
        property string symbol
        property string words
        property string action: ""
        property bool actionEnabled: true
        signal act
        width: parent ? parent.width : 596
        // The row is as tall as the tallest of its three: the icon stands
        // on a line of its 13-point text, a point taller than the sentence's.
        height: Math.max(boxIcon.height, boxText.implicitHeight, boxButton.visible ? boxButton.height : 0) + 20
        radius: 10
        color: Gate.surface.panel
        border.width: 1
        border.color: Gate.over(Qt.rgba(Gate.state.alert.r, Gate.state.alert.g, Gate.state.alert.b, 0.45), color)
        Accessible.role: Accessible.StaticText
        Accessible.name: words
        KitIcon {
            id: boxIcon
            objectName: "icon"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            height: Gate.naturalLine(Gate.uiFont(13, Font.Medium))
            symbol: box.symbol
            pixels: 13
            font.weight: Font.Medium
            color: Gate.state.alert
        }
        GateText {
            id: boxText
            objectName: "words"
            x: boxIcon.x + boxIcon.width + 10
            anchors.verticalCenter: parent.verticalCenter
            // The row's 10 stands on both sides of the flexible space after
            // the sentence, before the button or the padding.
            width: box.width - x - 12 - 10 - (boxButton.visible ? boxButton.width + 10 : 0)
            text: box.words
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Gate.uiFont(12.5, 400)
            color: Gate.text.primary
        }
        GateButton {
            id: boxButton
            objectName: "setTo"
            visible: box.action !== ""
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: box.action
            enabled: box.actionEnabled
            onClicked: box.act()
        }
    }

    component RowLabel: GateText {
        width: 120
        textFormat: Text.PlainText
        font: Gate.uiFont(13, 500)
        color: Gate.text.primary
    }

    Column {
        x: 22
        width: parent.width - 44
        topPadding: 20
        bottomPadding: 6
        spacing: 6
        GateText {
            objectName: "title"
            width: parent.width
            text: deliverView.title
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Gate.brandFont(24, 120, 800)
            color: Gate.text.primary
        }
        GateText {
            objectName: "formatLine"
            text: deliverView.formatLine
            textFormat: Text.PlainText
            font: Gate.uiFont(13, 400)
            color: Gate.text.tertiary
        }
    }

    Column {
        x: 22
        width: parent.width - 44
        topPadding: 14
        bottomPadding: 14
        spacing: 14

        Rectangle {
            objectName: "outputs"
            width: parent.width
            height: outputRows.height
            radius: 10
            color: Gate.surface.panel
            border.color: Gate.over(Gate.line.subtle, color)
            Accessible.role: Accessible.Grouping
            Accessible.name: "Outputs"
            Column {
                id: outputRows
                width: parent.width
                Repeater {
                    model: deliverView.rows
                    delegate: Item {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "output-" + modelData.id
                        width: outputRows.width
                        height: 64
                        Accessible.role: Accessible.CheckBox
                        Accessible.name: modelData.accessible
                        Accessible.checked: modelData.on
                        // A stop of the sheet's tab order; Space ticks or clears it.
                        readonly property bool tabStop: modelData.enabled
                        readonly property real radius: row.index === 0 ? 10 : 0
                        Keys.onSpacePressed: deliverView.toggle(row.modelData.id)
                        FocusRing { anchors.margins: 1 }
                        Hairline { visible: row.index > 0; color: Gate.line.subtle }
                        MouseArea {
                            anchors.fill: parent
                            enabled: row.modelData.enabled
                            onClicked: deliverView.toggle(row.modelData.id)
                        }
                        CheckMark { x: 14; anchors.verticalCenter: parent.verticalCenter; on: row.modelData.on }
                        Thumbnail {
                            x: 41
                            anchors.verticalCenter: parent.verticalCenter
                            width: 40
                            height: 40
                            cornerRadius: 8
                            art: row.modelData.art
                            path: row.modelData.thumbnail
                            opacity: row.modelData.on ? 1 : 0.5
                            Rectangle {
                                objectName: "thumbEdge"
                                anchors.fill: parent
                                radius: 8
                                color: "transparent"
                                border.width: 1
                                border.color: Gate.line.subtle
                            }
                        }
                        Column {
                            x: 93
                            anchors.verticalCenter: parent.verticalCenter
                            // At least 8 of space before the estimate, the row's 12 on
                            // either side of it.
                            width: parent.width - 93 - estimateText.width - 14 - 12 - 8 - 12
                            spacing: 1
                            opacity: row.modelData.on ? 1 : 0.5
                            GateText {
                                text: row.modelData.name
                                textFormat: Text.PlainText
                                font: Gate.uiFont(13, 600)
                                color: Gate.text.primary
                            }
                            GateText {
                                objectName: "spec"
                                width: parent.width
                                text: row.modelData.spec
                                textFormat: Text.PlainText
                                // The small font's monospaced sibling, 12 and regular:
                                // Qt here has no way to ask its digits for one width.
                                font: Gate.uiFont(12, 400, true)
                                color: Gate.text.tertiary
                                elide: Text.ElideRight
                            }
                        }
                        GateText {
                            id: estimateText
                            objectName: "estimate"
                            anchors.right: parent.right
                            anchors.rightMargin: 14
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.estimate
                            textFormat: Text.PlainText
                            font: Gate.uiFont(11.5, 500, true)
                            color: Gate.text.tertiary
                        }
                    }
                }
            }
        }

        Row {
            objectName: "sizeRow"
            visible: deliverView.showsSize
            spacing: 16
            RowLabel { text: "Size"; anchors.verticalCenter: parent.verticalCenter }
            GateSegmented {
                options: [{ value: "footage", title: deliverView.footageLabel },
                          { value: "cut", title: deliverView.cutLabel }]
                selection: deliverView.sizeChoice
                onChosen: (value) => deliverView.sizeChoice = value
            }
        }

        Row {
            id: folderLine
            spacing: 16
            RowLabel { id: saveToLabel; text: "Save to"; anchors.verticalCenter: parent.verticalCenter }
            Rectangle {
                id: folderMenuButton
                objectName: "folderMenu"
                // At its natural size while that fits beside the label; a
                // longer folder gives way in its label, never past the sheet.
                readonly property real widest: folderLine.parent.width - saveToLabel.width - folderLine.spacing
                height: 28
                width: folderRow.width + 18
                radius: 8
                color: Gate.surface.raised
                border.color: Gate.over(Gate.line.subtle, color)
                Accessible.name: "Save to " + deliverView.folderLabel
                readonly property string help: deliverView.folderPath
                // A stop of the sheet's tab order; Space or Return opens the list.
                readonly property bool tabStop: true
                Keys.onSpacePressed: folderList.open()
                Keys.onReturnPressed: folderList.open()
                Keys.onEnterPressed: folderList.open()
                FocusRing {}
                Row {
                    id: folderRow
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    KitIcon { id: folderIcon; symbol: "folder"; pixels: 12; font.weight: Font.Medium; color: Gate.text.tertiary }
                    GateText {
                        objectName: "folderLabel"
                        width: Math.min(implicitWidth, Math.max(0, folderMenuButton.widest - 18 - folderIcon.width
                                                                - chevron.width - 2 * folderRow.spacing))
                        text: deliverView.folderLabel
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Gate.uiFont(12.5, 400)
                        color: Gate.text.primary
                    }
                    KitIcon { id: chevron; objectName: "chevron"; symbol: "chevron.down"; pixels: 8; font.weight: Font.DemiBold; color: Gate.text.tertiary }
                }
                MouseArea {
                    id: folderArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: folderList.open()
                }
                GateMenu {
                    id: folderList
                    objectName: "folderList"
                    anchor: folderMenuButton
                    entries: deliverView.folderTitles.map((t, i) => ({ "title": t, "id": i }))
                             .concat([{ "divider": true }, { "title": "Choose…", "id": "choose" }])
                    onChosen: (id) => id === "choose" ? deliverView.chooseFolder() : deliverView.pickFolder(id)
                }
            }
        }

        Item {
            width: parent.width
            height: alsoRow.height + 10
            Hairline { color: Gate.line.subtle }
            Row {
                id: alsoRow
                y: 10
                spacing: 16
                RowLabel { text: "Also"; y: 1 }
                Column {
                    spacing: 8
                    // A tick that can't be chosen here: a toggle, off, at half strength.
                    Row {
                        objectName: "screeningLink"
                        spacing: 8
                        opacity: 0.5
                        Accessible.role: Accessible.CheckBox
                        Accessible.checkable: true
                        Accessible.checked: false
                        Accessible.name: screeningTitle.text
                        Accessible.description: screeningDetail.text
                        // Its centre 4 above the title's first baseline.
                        CheckMark { objectName: "screeningMark"; on: false; y: screeningTitle.baselineOffset - 4 - height / 2 }
                        Column {
                            spacing: 1
                            GateText { id: screeningTitle; objectName: "screeningTitle"; textFormat: Text.PlainText; text: "Update the screening link to the final cut"; font: Gate.font.body; color: Gate.text.primary }
                            GateText { id: screeningDetail; objectName: "checkRowDetail"; textFormat: Text.PlainText; text: "Sharing isn’t set up on this computer."; font: Gate.font.small; color: Gate.text.tertiary }
                        }
                    }
                    Item {
                        objectName: "desktopLink"
                        width: linkRow.width
                        height: linkRow.height
                        Accessible.role: Accessible.CheckBox
                        Accessible.checked: deliverView.desktopLink
                        Accessible.name: "Make a link on the Desktop"
                        readonly property bool tabStop: true
                        readonly property real radius: 4
                        Keys.onSpacePressed: deliverView.toggleDesktopLink()
                        FocusRing {}
                        Row {
                            id: linkRow
                            spacing: 8
                            CheckMark { objectName: "linkMark"; on: deliverView.desktopLink; y: linkTitle.baselineOffset - 4 - height / 2 }
                            GateText { id: linkTitle; objectName: "linkTitle"; textFormat: Text.PlainText; text: "Make a link on the Desktop"; font: Gate.font.body; color: Gate.text.primary }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: deliverView.toggleDesktopLink()
                        }
                    }
                }
            }
        }

        // What to look at before publishing; none of it stops a delivery.
        WarningBox {
            objectName: "blockedBox"
            visible: deliverView.warnings.blocked !== ""
            symbol: "exclamationmark.triangle"
            words: deliverView.warnings.blocked
        }
        GateText {
            objectName: "editorLine"
            visible: text !== ""
            width: parent.width
            text: deliverView.warnings.editor
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Gate.font.small
            color: Gate.text.tertiary
        }
        WarningBox {
            objectName: "soundBox"
            visible: deliverView.warnings.sound
            symbol: "speaker.wave.2"
            words: deliverView.warnings.soundWords
            action: deliverView.warnings.setTo
            actionEnabled: deliverView.warnings.setToEnabled
            onAct: deliverView.level()
        }
        GateText {
            objectName: "framingLine"
            visible: text !== ""
            width: parent.width
            text: deliverView.warnings.framing
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Gate.font.small
            color: Gate.text.secondary
        }
        GateText {
            objectName: "progressLine"
            visible: text !== ""
            width: parent.width
            text: deliverView.warnings.progress
            textFormat: Text.PlainText
            font: Gate.font.small
            color: Gate.text.tertiary
        }
    }

    SheetFooter {
        id: footer
        leading: GateText {
            objectName: "footLine"
            text: deliverView.footLine
            textFormat: Text.PlainText
            font: Gate.font.small
            color: deliverView.tooBig ? Gate.state.alert : Gate.text.tertiary
            elide: Text.ElideRight
            // What the buttons leave, the footer's 8 on both sides of the
            // flexible space between.
            width: Math.max(0, Math.min(implicitWidth, footer.width - 44 - 8 - 8 - cancelButton.width - 8
                                                       - deliverButton.width))
        }
        trailing: [
            GateButton {
                id: cancelButton
                objectName: "cancel"
                kind: "normal"
                text: "Cancel"
                keyHint: "esc"
                onClicked: deliverView.close()
            },
            GateButton {
                id: deliverButton
                objectName: "deliverButton"
                kind: "steel"
                text: deliverView.confirmTitle
                // Enabled from its first frame, so no fade runs when the film arrives.
                enabled: deliverView.film === null || deliverView.canDeliver
                onClicked: deliverView.deliver()
                help: deliverView.running ? "A delivery is already running" : ""
            }
        ]
    }
}
