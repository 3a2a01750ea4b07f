import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Runs

// "When notes conflict": the order in which note kinds win, and a popover
// that reorders them or restores the default.
SettingsRow {
    id: row
    objectName: "conflictOrderRow"
    label: "When notes conflict"
    property bool open: false
    // The preference behind the row, for those who watch it.
    readonly property alias model: whoEdits

    WhoEditsModel { id: whoEdits }

    GateText {
        objectName: "conflictSummary"
        anchors.verticalCenter: parent.verticalCenter
        text: whoEdits.conflictSummary
        textFormat: Text.PlainText
        font: Gate.uiFont(12.5, 400)
        color: Gate.text.secondary
    }
    GateButton {
        id: change
        objectName: "changeConflictOrder"
        anchors.verticalCenter: parent.verticalCenter
        kind: "normal"
        size: "regular"
        text: "Change…"
        onClicked: row.open = true
        KitPopover {
            presented: row.open
            edge: "bottom"
            onDismissed: row.open = false
            Rectangle {
                width: 440
                height: body.height + 24
                color: Gate.surface.panel
                Column {
                    id: body
                    x: 12
                    y: 12
                    width: 416
                    spacing: 10
                    // A lit first or last row takes the card's round corners.
                    RoundedClip {
                        objectName: "conflictOrderCard"
                        width: parent.width
                        height: list.height
                        radius: 10
                        SystemCardBackground {
                            anchors.fill: parent
                            radius: 10
                            fill: Gate.surface.panel
                        }
                        ConflictOrderList {
                            id: list
                            width: parent.width
                            order: whoEdits
                        }
                    }
                    // The note and its button stand on the note's first line.
                    Row {
                        width: parent.width
                        spacing: 8
                        SettingsNote {
                            id: conflictNote
                            width: parent.width - restore.width - 8
                            text: "The higher kind wins, and the editor tells you in the read-back. Drag to reorder. The default follows a film editor’s well-known ranking of what matters most in a cut, feeling first."
                        }
                        GateButton {
                            id: restore
                            objectName: "restoreConflictOrder"
                            anchors.baseline: conflictNote.baseline
                            kind: "ghost"
                            size: "small"
                            text: "Restore default"
                            enabled: !whoEdits.conflictIsDefault
                            onClicked: whoEdits.restoreConflictOrder()
                        }
                    }
                }
            }
        }
    }
}
