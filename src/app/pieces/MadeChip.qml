import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit

// The "Made" tag beside what the editor had made; a click opens where it came
// from and what it cost under it. One card is open a window: the key lives in
// the film's made model.
Item {
    id: chip
    objectName: "madeChip"
    required property var made
    required property string assetID
    property string place: "answer"
    readonly property var state_: {
        made.rows
        return made.chipFor(place, assetID)
    }
    readonly property bool open: state_.open || false
    // Drawn in its open colours; read back as selected.
    readonly property bool selected: open
    readonly property string help: state_.help || ""
    implicitWidth: row.implicitWidth + 13
    implicitHeight: 20
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: state_.title || ""
    Accessible.description: "Shows what the editor asked for and what it cost"
    Accessible.onPressAction: chip.made.toggleChip(chip.place, chip.assetID)
    // A button: Tab stops on it, Space or Return opens or closes its card.
    readonly property bool tabStop: true
    Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) chip.made.toggleChip(chip.place, chip.assetID); }
    Keys.onReturnPressed: chip.made.toggleChip(chip.place, chip.assetID)
    Keys.onEnterPressed: chip.made.toggleChip(chip.place, chip.assetID)
    readonly property real radius: 6
    FocusRing {}

    Rectangle {
        anchors.fill: parent
        radius: chip.radius
        color: chip.open ? Gate.surface.hover : Gate.surface.raised
        border.width: 1
        border.color: Gate.over(chip.open ? Gate.line.strong : Gate.line.subtle, color)
    }
    Row {
        id: row
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        GemMark { anchors.verticalCenter: parent.verticalCenter; size: 5 }
        GateText {
            objectName: "madeChipText"
            anchors.verticalCenter: parent.verticalCenter
            text: "Made"
            textFormat: Text.PlainText
            font: Gate.uiFont(11, Font.Medium)
            color: chip.open ? Gate.text.primary : Gate.text.secondary
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: chip.made.toggleChip(chip.place, chip.assetID)
    }

    KitPopover {
        id: popover
        presented: chip.open && !chip.made.isPreview
        edge: "bottom"
        anchorToggles: true
        // The card grows as its piece plays alone; it stays in the room,
        // clear of the window's titlebar.
        within: "roomContent"
        onDismissed: chip.made.chipClosed(chip.place, chip.assetID)
        Rectangle {
            color: Gate.surface.panel
            width: card.width
            height: card.height
            MadeProvenance {
                id: card
                made: chip.made
                assetID: chip.assetID
                showsDailies: true
                maxHeight: popover.roomHeight
            }
        }
    }
}
