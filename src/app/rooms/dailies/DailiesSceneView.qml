import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit
import Korvessan.Dailies

// A scene's takes by camera setup: the filter, the sort-and-display menu and
// the select button over the setup blocks of cards, the bar at the foot, and
// takes dropped from elsewhere filed here. What shows is the grid model's.
Item {
    id: sceneView
    objectName: "dailiesSceneView"
    required property DailiesRoomView room
    readonly property DailiesSceneViewModel grid: DailiesSceneViewModel {
        film: sceneView.room.film
        sceneID: sceneView.room.currentBin
        preview: sceneView.room.preview
    }

    DailiesTakeMenu {
        id: takeMenu
        film: sceneView.room.film
        onPlay: (id) => sceneView.grid.openTake(id)
    }
    GateMenu {
        id: sortMenu
        objectName: "sortMenu"
        anchor: sortButton
        entries: [{ "title": "Longest Takes First", "checked": sceneView.grid.longestFirst },
                  { "title": "Hide Not Usable", "checked": sceneView.grid.hideUnusable },
                  { "title": "Move Selected Takes…", "enabled": sceneView.grid.selection.length > 0,
                    "separatorBefore": true }]
        onChosen: (index) => {
            if (index === 0) sceneView.grid.longestFirst = !sceneView.grid.longestFirst
            else if (index === 1) sceneView.grid.hideUnusable = !sceneView.grid.hideUnusable
            else sceneView.grid.showMove = true
        }
    }

    DropArea {
        anchors.fill: parent
        onDropped: (drop) => {
            if (drop.hasText && sceneView.grid.dropHere([drop.text])) drop.accept(Qt.MoveAction)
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
                sceneView.grid.selectAll()
                event.accepted = true
            } else if (event.key === Qt.Key_Escape) {
                event.accepted = sceneView.grid.escape()
            } else if (arrows.indexOf(event.key) >= 0 || !event.isAutoRepeat) {
                event.accepted = sceneView.grid.keyPress(event.key, event.text, event.modifiers)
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
                height: Math.max(titleBlock.height, controls.height)
                // A long title ends in an ellipsis short of the controls beside
                // it: the row's spacing on each side of a spacer of at least 12.
                Column {
                    id: titleBlock
                    anchors.bottom: parent.bottom
                    width: Math.max(0, header.width - controls.width - 16 - 12 - 16)
                    spacing: 6
                    Row {
                        spacing: 8
                        KitIcon {
                            id: sceneLock
                            objectName: "sceneLock"
                            visible: sceneView.grid.locked
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "lock.fill"
                            pixels: 15
                            color: Gate.text.secondary
                        }
                        GateText {
                            objectName: "shownTitle"
                            width: Math.min(implicitWidth,
                                            titleBlock.width - (sceneLock.visible ? sceneLock.width + 8 : 0))
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: sceneView.grid.title
                            font: Gate.brandFont(24, 120, 800)
                            color: Gate.text.primary
                        }
                    }
                    GateText {
                        objectName: "sceneMeta"
                        width: Math.min(implicitWidth, titleBlock.width)
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: sceneView.grid.meta
                        font: Gate.font.small
                        color: Gate.text.tertiary
                    }
                }
                Row {
                    id: controls
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    spacing: 16
                    GateSegmented {
                        objectName: "takeFilter"
                        Accessible.name: "Show takes"
                        options: [{ value: "all", title: sceneView.grid.filterTitles[0] },
                                  { value: "circled", title: sceneView.grid.filterTitles[1] },
                                  { value: "suggested", title: sceneView.grid.filterTitles[2] }]
                        selection: sceneView.grid.filter
                        onChosen: (value) => sceneView.grid.filter = value
                    }
                    DailiesSelectButton {
                        grid: sceneView.grid
                        enabled: sceneView.grid.bar.visible === true
                    }
                    Item {
                        id: sortButton
                        objectName: "sortButton"
                        readonly property string help: "Sort and display"
                        width: 28
                        height: 28
                        KitIcon {
                            anchors.centerIn: parent
                            symbol: "slider.horizontal.3"
                            pixels: 13
                            color: Gate.text.secondary
                        }
                        MouseArea {
                            id: sortArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: sortMenu.open()
                        }
                    }
                }
                KitPopover {
                    objectName: "movePopover"
                    presented: sceneView.grid.showMove
                    edge: "bottom"
                    onDismissed: sceneView.grid.showMove = false
                    DailiesMovePicker { grid: sceneView.grid }
                }
            }

            Repeater {
                model: sceneView.grid.groups
                Column {
                    id: block
                    required property var modelData
                    objectName: "setup-" + modelData.code
                    width: content.width
                    spacing: 10
                    Accessible.role: Accessible.Grouping
                    Accessible.name: modelData.accessibility
                    Item {
                        width: parent.width
                        height: heading.height
                        Row {
                            id: heading
                            spacing: 10
                            GateText {
                                id: setupCode
                                objectName: "setupCode"
                                textFormat: Text.PlainText
                                text: block.modelData.code
                                font: Gate.uiFont(12, Font.DemiBold, true)
                                color: Gate.text.primary
                            }
                            GateText {
                                objectName: "setupDescription"
                                readonly property string help: block.modelData.description
                                // Ends in an ellipsis past a space of at least 8 before
                                // the count, the row's 10 on either side of it.
                                width: Math.max(0, Math.min(implicitWidth, block.width - setupCode.width
                                                            - heading.spacing - 10 - 8 - 10 - setupCount.width))
                                textFormat: Text.PlainText
                                text: block.modelData.description
                                elide: Text.ElideRight
                                font: Gate.uiFont(12.5, Font.Normal)
                                color: Gate.text.tertiary
                            }
                        }
                        GateText {
                            id: setupCount
                            objectName: "setupCount"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: block.modelData.count
                            font: Gate.font.caption
                            color: Gate.text.tertiary
                        }
                    }
                    Grid {
                        columns: 4
                        columnSpacing: 14
                        rowSpacing: 18
                        readonly property real cellWidth: Math.max(10, (block.width - 3 * columnSpacing) / 4)
                        Repeater {
                            model: block.modelData.takes
                            DailiesTakeCard {
                                required property string modelData
                                width: parent.cellWidth
                                // Read again at every change of the grid, the card itself kept.
                                take: sceneView.grid.revision, sceneView.grid.card(modelData)
                                grid: sceneView.grid
                                menu: takeMenu
                                focusTarget: flick
                            }
                        }
                    }
                }
            }

            GateText {
                objectName: "sceneEmpty"
                visible: sceneView.grid.emptyText !== ""
                width: content.width
                topPadding: 120
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: sceneView.grid.emptyText
                font: Gate.font.body
                color: Gate.text.tertiary
            }
        }
    }

    DailiesSelectionBar {
        id: bar
        grid: sceneView.grid
        anchors.bottom: parent.bottom
        width: parent.width
    }
}
