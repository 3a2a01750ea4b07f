import QtQuick
import Korvessan
import Korvessan.Kit

// One card of the grid: the preview (a technique's sample plays while the
// pointer is over it), the symbol and name, "Learned" for the director's own
// techniques, and two lines of summary.
Rectangle {
    id: card
    objectName: "libraryCard"
    property var entry: ({})
    property bool chosen: false
    signal choose
    // Told by a handler, which hears the pointer over the card's own
    // controls too: the play button takes its pointer, the card stays lit.
    readonly property bool hovering: hover.hovered
    readonly property bool selected: chosen
    implicitHeight: column.implicitHeight + 20
    radius: 10
    color: chosen || hovering ? Gate.surface.raised : "transparent"
    border.width: 1
    border.color: Gate.over(chosen ? Gate.line.strong : Gate.line.subtle, color)
    Accessible.role: Accessible.Button
    Accessible.name: entry.name + ". " + entry.summary
    Accessible.selected: chosen
    Accessible.onPressAction: card.choose()
    // A button of the window's: a stop of the kit's tab order, which Space
    // or Return chooses.
    readonly property bool tabStop: true
    Keys.onSpacePressed: event => { if (!event.isAutoRepeat) card.choose() }
    Keys.onReturnPressed: card.choose()
    Keys.onEnterPressed: card.choose()
    FocusRing {}

    HoverHandler { id: hover }
    // Below the content, so the controls on the card answer the pointer
    // themselves; a click anywhere else chooses the card.
    MouseArea {
        anchors.fill: parent
        onClicked: card.choose()
    }

    Column {
        id: column
        x: 10
        y: 10
        width: card.width - 20
        spacing: 8
        Loader {
            width: parent.width
            height: width * 9 / 16
            sourceComponent: card.entry.file ? itemPreview : samplePreview
        }
        Row {
            width: parent.width
            spacing: 8
            LibraryIcon {
                id: icon
                anchors.verticalCenter: parent.verticalCenter
                name: card.entry.icon || ""
                size: 22
            }
            GateText {
                objectName: "libraryCardName"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - icon.width - 16 - (learned.visible ? learned.width + 8 : 0)
                text: card.entry.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Gate.uiFont(13, 600)
                color: Gate.text.primary
            }
            GateText {
                id: learned
                anchors.verticalCenter: parent.verticalCenter
                visible: card.entry.learned === true
                text: "Learned"
                textFormat: Text.PlainText
                font: Gate.font.caption
                color: Gate.voice.director
            }
        }
        GateText {
            objectName: "cardSummary"
            width: parent.width
            // Always two lines high, one line of words or two.
            height: 2 * sizeLine
            text: card.entry.summary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Gate.font.small
            color: Gate.text.secondary
        }
    }
    Component {
        id: samplePreview
        LibraryPreview {
            entry: card.entry
            playing: card.hovering
        }
    }
    Component {
        id: itemPreview
        LibraryItemPreview {
            entry: card.entry
        }
    }
}
