import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Prep

// Above the rows: the file the script came from, the editor's progress
// while it writes the pictures, and the column heads.
Column {
    id: head
    required property var page
    spacing: 0

    Item {
        id: sourceItem
        visible: head.page.sourceLine !== ""
        width: parent.width
        height: visible ? 22 + 12 : 0
        Row {
            id: sourceRow
            x: 46
            height: 22
            spacing: 6
            KitIcon {
                id: sourceIcon
                anchors.verticalCenter: parent.verticalCenter
                symbol: head.page.story ? "text.book.closed" : "doc.text"
                pixels: 11
                color: Gate.text.tertiary
            }
            GateText {
                objectName: "sourceLine"
                anchors.verticalCenter: parent.verticalCenter
                // A long file name gives way before the writer's notes and
                // stops 8 short of More.
                width: Math.min(implicitWidth, Math.max(0, sourceItem.width - sourceRow.x - more.width - 8
                                                        - sourceIcon.width - sourceRow.spacing
                                                        - (notesDot.visible ? notesDot.width + notesButton.width
                                                                              + 2 * sourceRow.spacing : 0)))
                elide: Text.ElideRight
                maximumLineCount: 1
                text: head.page.sourceLine
                textFormat: Text.PlainText
                font: Gate.font.small
                color: Gate.text.tertiary
            }
            GateText {
                id: notesDot
                visible: head.page.storyNotes !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: "·"
                textFormat: Text.PlainText
                font: Gate.font.small
                color: Gate.text.disabled
            }
            GateText {
                id: notesButton
                objectName: "writersNotesButton"
                visible: head.page.storyNotes !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: "Writer’s notes"
                textFormat: Text.PlainText
                font: Gate.font.small
                color: Gate.text.secondary
                // Underlined in the strong line's colour, not the words'.
                Rectangle {
                    objectName: "notesUnderline"
                    y: notesMetrics.ascent + Math.max(1, notesMetrics.underlinePosition)
                    width: parent.width
                    height: Math.max(1, notesMetrics.lineWidth)
                    color: Gate.line.strong
                }
                FontMetrics { id: notesMetrics; font: notesButton.font }
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: notes.presented = true
                readonly property string help: "What the writer wrote around the beats. The editor reads it with them."
                // A plain button: Tab stops on it, Space or Return opens the notes.
                readonly property bool tabStop: visible
                Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) notes.presented = true; }
                Keys.onReturnPressed: notes.presented = true
                Keys.onEnterPressed: notes.presented = true
                FocusRing { radius: 4 }
                MouseArea {
                    id: notesArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: notes.presented = true
                }
                KitPopover {
                    id: notes
                    onDismissed: presented = false
                    WritersNotes { notes: head.page.storyNotes }
                }
            }
        }
        GateButton {
            id: more
            objectName: "sourceMore"
            anchors.right: parent.right
            y: 0
            icon: "ellipsis"
            iconWeight: Font.DemiBold
            iconOnly: true
            // A plain button: the symbol alone, in a 22 by 22 area.
            kind: "plain"
            size: "small"
            Accessible.name: "More"
            help: "More"
            onClicked: {
                moreMenu.active = true;
                moreMenu.item.open();
            }
            // Made when first asked for, as the rows' menus are.
            Loader {
                id: moreMenu
                active: false
                sourceComponent: GateMenu {
                    objectName: "sourceMoreMenu"
                    anchor: more
                    entries: [{ "title": "Bring In a New Draft…", "id": "draft" },
                              { "title": head.page.story ? "Read as a Script…" : "Read as a Story…", "id": "read" }]
                    onChosen: id => id === "draft" ? head.page.bringNewDraft() : head.page.readAgain()
                }
            }
        }
    }

    Item {
        objectName: "draftingLine"
        visible: head.page.drafting !== ""
        width: parent.width
        // As tall as its tallest item, the text's line, with 14 below it.
        height: visible ? draftingRow.height + 14 : 0
        Row {
            id: draftingRow
            objectName: "draftingRow"
            x: 46
            spacing: 10
            GemMark { size: 8; anchors.verticalCenter: parent.verticalCenter }
            GateText {
                anchors.verticalCenter: parent.verticalCenter
                text: head.page.drafting
                textFormat: Text.PlainText
                font: Gate.uiFont(12.5, 400)
                color: Gate.text.primary
            }
            GateProgress {
                width: 120
                anchors.verticalCenter: parent.verticalCenter
                value: head.page.draftingValue
                agent: true
            }
        }
    }

    // The column heads over the number, picture, sound and time columns.
    Item {
        width: parent.width
        height: labels.height + 8 + 1
        Row {
            id: labels
            width: parent.width
            spacing: 16
            readonly property real half: (width - 30 - 40 - 32 - 28) / 2
            Item { width: 30; height: 1 }
            Row {
                spacing: 28
                SectionLabel { width: labels.half; text: "Picture" }
                SectionLabel { width: labels.half; text: "Sound" }
            }
            Item { width: 40; height: timeLabel.implicitHeight; SectionLabel { id: timeLabel; anchors.right: parent.right; text: "Time" } }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Gate.line.strong
        }
    }
}
