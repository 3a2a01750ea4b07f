import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit
import Korvessan.Dailies

// The unsorted or set-aside takes in five columns under the bin's title, with
// the accept button, each card's guess or way back, and the bar at the foot.
Item {
    id: binView
    objectName: "dailiesBinGrid"
    required property DailiesRoomView room
    readonly property DailiesBinGridModel grid: DailiesBinGridModel {
        film: binView.room.film
        bin: binView.room.currentBin
        preview: binView.room.preview
    }

    DailiesTakeMenu {
        id: takeMenu
        film: binView.room.film
        onPlay: (id) => binView.grid.openTake(id)
    }

    Component {
        id: guessFooter
        DailiesGuessRow { take: parent.take; grid: binView.grid }
    }
    Component {
        id: usableFooter
        Item {
            implicitHeight: 22
            width: parent ? parent.width : 0
            // The row's 6 on both sides of the flexible space before the button.
            GateText {
                objectName: "takeScene"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - usableAgain.width - 18
                textFormat: Text.PlainText
                text: parent.parent.take.footer.text
                elide: Text.ElideRight
                font: Gate.font.small
                color: Gate.text.disabled
            }
            GateButton {
                id: usableAgain
                objectName: "usableAgain"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                size: "small"
                text: "Usable again"
                onClicked: binView.grid.usableAgain(parent.parent.take.id)
            }
        }
    }

    Flickable {
        id: flick
        objectName: "takesGrid"
        anchors.fill: parent
        anchors.bottomMargin: bar.height
        clip: true
        contentWidth: width
        contentHeight: content.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: KitScrollIndicator {}
        focus: true
        Component.onCompleted: forceActiveFocus()
        Keys.onPressed: (event) => {
            const arrows = [Qt.Key_Left, Qt.Key_Right, Qt.Key_Up, Qt.Key_Down]
            if (event.key === Qt.Key_A && (event.modifiers & Qt.ControlModifier)) {
                binView.grid.selectAll()
                event.accepted = true
            } else if (event.key === Qt.Key_Escape) {
                event.accepted = binView.grid.escape()
            } else if (arrows.indexOf(event.key) >= 0 || !event.isAutoRepeat) {
                event.accepted = binView.grid.keyPress(event.key, event.text, event.modifiers)
            }
        }

        Column {
            id: content
            x: 28
            width: flick.width - 56
            topPadding: 24
            bottomPadding: 28
            spacing: 22

            Item {
                id: header
                width: parent.width
                height: Math.max(titleBlock.height, actions.height)
                // The title's side takes what the buttons leave: the row's 16
                // on both sides of a flexible space of at least 12; a longer
                // subtitle wraps.
                readonly property real titleRoom: Math.max(0, width - actions.width - 44)
                Column {
                    id: titleBlock
                    anchors.bottom: parent.bottom
                    spacing: 6
                    GateText {
                        objectName: "shownTitle"
                        width: Math.min(implicitWidth, header.titleRoom)
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: binView.grid.title
                        font: Gate.brandFont(24, 120, 800)
                        color: Gate.text.primary
                    }
                    GateText {
                        objectName: "binSubtitle"
                        width: Math.min(implicitWidth, header.titleRoom)
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: binView.grid.subtitle
                        font: Gate.font.small
                        color: Gate.text.tertiary
                    }
                }
                Row {
                    id: actions
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    spacing: 16
                    GateButton {
                        objectName: "acceptGuesses"
                        visible: binView.grid.unsorted
                        icon: "checkmark"
                        text: binView.grid.acceptTitle
                        enabled: binView.grid.acceptEnabled
                        readonly property string help: "Move every take to the scene the editor guessed"
                        onClicked: binView.grid.accept()
                    }
                    DailiesSelectButton {
                        grid: binView.grid
                        enabled: binView.grid.bar.visible === true
                    }
                }
                KitPopover {
                    objectName: "movePopover"
                    presented: binView.grid.showMove
                    edge: "bottom"
                    onDismissed: binView.grid.showMove = false
                    DailiesMovePicker { grid: binView.grid }
                }
            }

            Grid {
                visible: binView.grid.ids.length > 0
                columns: 5
                columnSpacing: 14
                rowSpacing: 14
                readonly property real cellWidth: Math.max(10, (content.width - 4 * columnSpacing) / 5)
                Repeater {
                    model: binView.grid.ids
                    DailiesTakeCard {
                        required property string modelData
                        width: parent.cellWidth
                        // Read again at every change of the grid, the card itself kept.
                        take: binView.grid.revision, binView.grid.card(modelData)
                        grid: binView.grid
                        menu: takeMenu
                        focusTarget: flick
                        showsNumber: false
                        scrubs: false
                        footer: binView.grid.unsorted ? guessFooter : usableFooter
                    }
                }
            }
            GateText {
                objectName: "binFootnote"
                visible: binView.grid.ids.length > 0
                textFormat: Text.PlainText
                text: binView.grid.footnote
                font: Gate.font.small
                color: Gate.text.tertiary
            }
            Column {
                visible: binView.grid.ids.length === 0
                width: content.width
                topPadding: 160
                spacing: 8
                GateText {
                    objectName: "binEmptyTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: binView.grid.emptyTitle
                    font: Gate.brandFont(24, 120, 800)
                    color: Gate.text.primary
                }
                GateText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: binView.grid.emptyMessage
                    font: Gate.font.body
                    color: Gate.text.tertiary
                }
            }
        }
    }

    DailiesSelectionBar {
        id: bar
        grid: binView.grid
        anchors.bottom: parent.bottom
        width: parent.width
    }
}
