import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Finish

// Confirming that the edit is final: the cut's name, what locking means, the
// checks one line each, and Cancel and Lock picture. Lock stays disabled
// while any check fails; Return and Escape act as the two buttons.
Column {
    id: sheet
    objectName: "lockPictureSheet"
    required property var film
    width: parent ? parent.width : 540

    LockSheetView { id: sheetView; film: sheet.film }

    Accessible.role: Accessible.Dialog
    Accessible.name: sheetView.title

    // Taken down and fading, it takes no key.
    property bool leaving: false
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: !sheet.leaving
        onActivated: if (!sheetView.blocked) sheetView.lock()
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
            text: sheetView.title
            textFormat: Text.PlainText
            font: Gate.brandFont(24, 120, 800)
            color: Gate.text.primary
            wrapMode: Text.Wrap
        }
        GateText {
            width: parent.width
            text: "The edit becomes final, and every scene locks with it. The editor starts finishing right away: color, sound, captions and delivery. It can’t move a frame."
            textFormat: Text.PlainText
            font: Gate.uiFont(13, 400)
            color: Gate.text.tertiary
            wrapMode: Text.Wrap
        }
    }

    Column {
        x: 22
        width: parent.width - 44
        topPadding: 14
        bottomPadding: 14
        spacing: 14
        Rectangle {
            objectName: "checks"
            width: parent.width
            height: lines.height + 8
            radius: 10
            color: Gate.surface.sunken
            border.color: Gate.over(Gate.line.subtle, color)
            border.width: 1
            Accessible.role: Accessible.Grouping
            Accessible.name: "Before you lock"
            Column {
                id: lines
                x: 14
                y: 4
                width: parent.width - 28
                Repeater {
                    model: sheetView.checks
                    delegate: CheckLine {
                        required property int index
                        required property var modelData
                        width: lines.width
                        check: modelData
                        first: index === 0
                        onFixed: sheetView.fix(modelData.id)
                    }
                }
            }
        }
        GateText {
            objectName: "unlockLater"
            width: parent.width
            text: "You can unlock it later: click Picture locked at the top of the window. The scenes open again with it."
            textFormat: Text.PlainText
            font: Gate.font.small
            color: Gate.text.tertiary
            wrapMode: Text.Wrap
        }
    }

    SheetFooter {
        trailing: [
            GateButton {
                objectName: "cancel"
                kind: "normal"
                text: "Cancel"
                keyHint: "esc"
                onClicked: sheetView.close()
            },
            GateButton {
                id: lockButton
                objectName: "lockPictureButton"
                kind: "steel"
                text: "Lock picture"
                icon: "lock.fill"
                // Enabled from its first frame, so no fade runs when the film arrives.
                enabled: sheetView.film === null || !sheetView.blocked
                onClicked: if (!sheetView.blocked) sheetView.lock()
                help: sheetView.help
            }
        ]
    }
}
