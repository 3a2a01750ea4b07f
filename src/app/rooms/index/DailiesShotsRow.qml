import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Index

// The shots of the open take under its picture: what they all share, a card
// per shot with the one under the playhead drawn on, the arrows stepping from
// shot to shot, and the contact sheet a click away.
FocusScope {
    id: row
    objectName: "dailiesShotsRow"
    required property var film
    // Empty: the film's open take.
    property string takeID: ""
    property real position: 0
    property var preview: ({})
    // Seeks the take; the viewer decides what a preview film does.
    signal seek(real time)
    readonly property DailiesShotsModel shots: DailiesShotsModel {
        film: row.film
        takeID: row.takeID
        position: row.position
        preview: row.preview
    }
    property bool showSheet: false
    implicitHeight: column.implicitHeight + 4 + 16
    activeFocusOnTab: true
    Accessible.role: Accessible.List
    Accessible.name: "Shots, " + shots.count

    Keys.onLeftPressed: { const t = row.shots.step(-1); if (!isNaN(t)) row.seek(t) }
    Keys.onRightPressed: { const t = row.shots.step(1); if (!isNaN(t)) row.seek(t) }
    // Only the left and right moves count here; Up and Down stop at the row
    // rather than open the take above or below.
    Keys.onUpPressed: {}
    Keys.onDownPressed: {}

    Column {
        id: column
        x: 20
        y: 4
        width: row.width - 40
        spacing: 10

        Item {
            id: header
            objectName: "shotsHeader"
            // As wide as the shots under it and at least 240, within the
            // column: its right end lines up with the last card, and its
            // words give way before the button.
            width: Math.min(column.width, row.shots.headerWidth)
            height: sheetButton.height
            // Left of the button and its flexible space of at least 8, with the
            // row's 8 on either side, the gem and two gaps of 8: the room the
            // label and the line share.
            // Where both don't fit, each keeps half, or what the other leaves.
            readonly property real words: Math.max(0, width - sheetButton.width - 8 - 8 - 8 - gem.width - 16)
            readonly property real labelWants: label.implicitWidth
            readonly property real lineWants: line.implicitWidth
            readonly property real lineRoom: labelWants + lineWants <= words ? lineWants
                : Math.max(Math.min(lineWants, words / 2), words - labelWants)
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                GemMark { id: gem; anchors.verticalCenter: parent.verticalCenter; size: 7 }
                SectionLabel {
                    id: label
                    objectName: "shotsLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, header.words - header.lineRoom)
                    elide: Text.ElideRight
                    text: "Shots \u00B7 logged by the editor"
                }
                GateText {
                    id: line
                    objectName: "shotsLine"
                    anchors.verticalCenter: parent.verticalCenter
                    width: header.lineRoom
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: row.shots.headerLine
                    maximumLineCount: 1
                    font: Gate.font.small
                    color: Gate.text.tertiary
                }
            }
            GateButton {
                id: sheetButton
                objectName: "contactSheetButton"
                anchors.right: parent.right
                icon: "square.grid.2x2"
                text: "Contact sheet"
                readonly property string help: "The take at a glance: 16 frames with their timecodes"
                onClicked: row.showSheet = true
                KitPopover {
                    presented: row.showSheet
                    edge: "bottom"
                    onDismissed: row.showSheet = false
                    DailiesContactSheet {
                        film: row.film
                        takeID: row.shots.shownTake
                        preview: row.preview
                        onSeek: time => { row.seek(time); row.showSheet = false }
                    }
                }
            }
        }

        KitScrollView {
            id: strip
            objectName: "shotsStrip"
            x: -2
            width: column.width + 4
            height: cards.height + 4 + (row.shots.roomBelow ? 8 : 0)
            contentWidth: cards.width + 4
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: cards
                x: 2
                y: 2
                spacing: 10
                Repeater {
                    id: cardRepeater
                    model: row.shots.cards
                    delegate: DailiesShotCard {
                        required property var modelData
                        card: modelData
                        onChosen: { row.forceActiveFocus(); row.seek(modelData.start) }
                    }
                }
            }
            // The card under the playhead comes into view with the least movement.
            MotionAnimation {
                id: scrollTo
                motion: "settle"
                target: strip
                property: "contentX"
            }
        }
    }

    property int shown: -2
    readonly property int onIndex: shots.onIndex
    onOnIndexChanged: {
        if (row.shown !== -2 && row.onIndex >= 0) {
            const left = row.onIndex * 178
            const right = left + 168 + 4
            let to = strip.contentX
            if (left < strip.contentX) to = left
            else if (right > strip.contentX + strip.width) to = right - strip.width
            if (to !== strip.contentX) {
                // Read afresh at each scroll: reduced motion may have been turned on since.
                scrollTo.refresh()
                scrollTo.to = to
                scrollTo.restart()
            }
        }
        row.shown = row.onIndex
    }
    Component.onCompleted: row.shown = row.onIndex
}
