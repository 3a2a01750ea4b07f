import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The first step of a turnover: the notes that go to the editor, what stays
// behind, how much room the editor has and whether it waits for an OK.
AttachedSheet {
    id: sheet
    // Taken down and fading, it takes no key.
    property bool leaving: false
    objectName: "turnoverSheet"
    required property var film
    sheetWidth: 600
    center: false
    onDismiss: sheetModel.cancel()

    Accessible.role: Accessible.Dialog
    Accessible.name: sheetModel.title

    TurnoverSheetModel {
        id: sheetModel
        film: sheet.film
    }
    Component.onCompleted: {
        sheetModel.show()
        latitudeGroup.forceActiveFocus()
    }

    // The sheet's own Ctrl+Return; the titlebar's is off while a sheet shows.
    Shortcut {
        objectName: "turnOverShortcut"
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: !sheet.leaving && sheetModel.readyCount > 0
        onActivated: sheetModel.turnOver()
    }

    Column {
        width: sheet.sheetWidth
        SheetHeader {
            objectName: "turnoverHeader"
            width: parent.width
            title: sheetModel.title
            subtitle: sheetModel.subtitle
        }
        Column {
            x: 22
            width: parent.width - 44
            topPadding: 14
            bottomPadding: 14
            spacing: 14
            GateText {
                objectName: "turnoverLeftBehind"
                visible: sheetModel.leftBehind !== ""
                width: parent.width
                text: sheetModel.leftBehind
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Gate.font.small
                color: Gate.text.tertiary
            }
            CompactNoteList {
                width: parent.width
                rows: sheetModel.rows
                footage: sheetModel.footage
                picks: true
                onPicked: id => sheetModel.pick(id)
            }
            FocusScope {
                id: latitudeGroup
                objectName: "latitudeGroup"
                width: parent.width
                height: cards.implicitHeight
                focus: true
                // A stop of the sheet's tab order; Up and Down choose within it.
                readonly property bool tabStop: true
                Accessible.role: Accessible.Grouping
                Accessible.name: "How much room for this turnover"
                Keys.onUpPressed: sheetModel.step(-1)
                Keys.onDownPressed: sheetModel.step(1)
                Column {
                    id: cards
                    width: parent.width
                    spacing: 8
                    SectionLabel { text: "How much room for this turnover" }
                    Repeater {
                        model: sheetModel.latitudes
                        delegate: LatitudeCard {
                            required property var modelData
                            width: cards.width
                            title: modelData.title
                            detail: modelData.detail
                            on: sheetModel.latitude === modelData.value
                            onPicked: sheetModel.latitude = modelData.value
                        }
                    }
                }
            }
            GateCheck {
                objectName: "waitForOK"
                text: "Wait for my OK before cutting"
                lineHeight: 18.85
                on: sheetModel.waitForOK
                onToggled: value => sheetModel.waitForOK = value
                Accessible.role: Accessible.CheckBox
                Accessible.checked: on
                Accessible.name: text
            }
        }
        SheetFooter {
            width: parent.width
            leading: [
                GateText {
                    objectName: "turnoverCaption"
                    // The foot's 8 on both sides of its flexible space of at
                    // least 8, and 8 between the two buttons.
                    width: sheet.sheetWidth - 44 - (cancelButton.width + 8 + turnButton.width) - 3 * 8
                    text: sheetModel.caption
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Gate.font.small
                    color: Gate.text.tertiary
                }
            ]
            trailing: [
                GateButton {
                    id: cancelButton
                    objectName: "turnoverCancel"
                    kind: "normal"
                    size: "regular"
                    text: "Cancel"
                    onClicked: sheetModel.cancel()
                },
                GateButton {
                    id: turnButton
                    objectName: "turnoverConfirm"
                    kind: "steel"
                    size: "regular"
                    icon: "arrow.right"
                    text: "Turn over"
                    keyHint: "Ctrl+↩"
                    enabled: sheetModel.readyCount > 0
                    onClicked: sheetModel.turnOver()
                }
            ]
        }
    }
}
