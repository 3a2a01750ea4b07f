import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Dailies

// The Dailies room's left column: the scenes, the two bins of takes in no
// scene, and the footer that sums up the footage. Rows open on a click and
// take dropped takes (their ids, a line each, as plain text).
Rectangle {
    id: sidebar
    objectName: "dailiesSidebar"
    required property DailiesRoomView room
    // The other rooms' views in the room, from the shell.
    property var panels: null
    color: Gate.surface.ground
    property string dropTarget: ""

    HairlineBorder { trailingEdge: true; color: Gate.line.subtle }

    // A scene row's right-click menu, built afresh from the film when it opens.
    function showMenu(row, point) {
        if (row.entry.number === undefined) return
        const entries = sidebar.room.sceneMenu(row.entry.id)
        sceneMenu.sceneID = row.entry.id
        sceneMenu.entries = entries
        sceneMenu.anchor = row
        sceneMenu.open(point)
    }
    GateMenu {
        id: sceneMenu
        objectName: "sceneMenu"
        property string sceneID
        anchor: sidebar
        onChosen: (index) => sidebar.room.pickSceneMenu(sceneID, index)
    }

    component SidebarRow: Rectangle {
        id: row
        required property var entry
        readonly property bool current: entry.current === true
        readonly property bool targeted: entry.targeted === true || sidebar.dropTarget === entry.id
        default property alias content: line.data
        property string help: ""
        objectName: "row-" + entry.id
        width: list.width
        height: 31
        radius: 6
        color: current || targeted ? Gate.surface.raised : "transparent"
        border.width: targeted ? 1.5 : current ? 1 : 0
        border.color: Gate.over(targeted ? Gate.text.primary : Gate.line.subtle, color)
        Accessible.name: entry.accessibility
        Accessible.selected: current
        // The width the row leaves a title: the row less its other shown
        // items and the gaps between all of them.
        function freeWidth(title) {
            let used = 0
            let shown = 0
            for (let i = 0; i < line.children.length; ++i) {
                const child = line.children[i]
                if (child !== title && !child.visible) continue
                shown += 1
                if (child !== title) used += child.width
            }
            return Math.max(0, line.width - used - line.spacing * (shown - 1))
        }
        Row {
            id: line
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            spacing: 8
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: (mouse) => {
                if (mouse.button === Qt.RightButton) sidebar.showMenu(row, Qt.point(mouse.x, mouse.y))
                else sidebar.room.open(row.entry.id)
            }
            onDoubleClicked: (mouse) => {
                if (mouse.button === Qt.LeftButton && row.entry.number !== undefined
                        && sidebar.room.renaming !== row.entry.id)
                    sidebar.room.startRename(row.entry.id, row.entry.title)
            }
        }
        DropArea {
            anchors.fill: parent
            keys: ["text/plain"]
            onEntered: sidebar.dropTarget = row.entry.id
            onExited: if (sidebar.dropTarget === row.entry.id) sidebar.dropTarget = ""
            onDropped: (drop) => {
                if (sidebar.room.drop([drop.text], row.entry.id)) {
                    sidebar.dropTarget = ""
                    drop.accept()
                }
            }
        }
    }

    Column {
        anchors.fill: parent
        spacing: 0

        Item {
            objectName: "sidebarHeader"
            width: parent.width
            height: 40
            SectionLabel {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: "Scenes"
            }
            GateButton {
                objectName: "addScene"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                kind: "ghost"
                size: "small"
                iconOnly: true
                icon: "plus"
                help: "New scene"
                enabled: sidebar.room.canAddScene
                onClicked: sidebar.room.addScene()
            }
        }

        // Scrolls without indicators, stopping at its ends.
        Flickable {
            id: list
            objectName: "sidebarList"
            width: parent.width - 16
            x: 8
            height: parent.height - 40 - footer.height
            contentHeight: rows.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: rows
                width: list.width
                spacing: 0
                Repeater {
                    model: sidebar.room.sceneIDs
                    delegate: SidebarRow {
                        required property string modelData
                        help: "Double-click to rename"
                        entry: {
                            const rows = sidebar.room.sceneRows
                            for (let i = 0; i < rows.length; ++i)
                                if (rows[i].id === modelData) return rows[i]
                            return ({ id: modelData, number: "", title: "", circles: 0 })
                        }
                        GateText {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: entry.number
                            font.family: Gate.font.timecodeSmall.family
                            font.pointSize: Gate.font.timecodeSmall.pointSize
                            color: Gate.text.disabled
                        }
                        // The title's field while it is being edited, in place of the title.
                        TextInput {
                            id: titleField
                            objectName: "sceneTitleField"
                            readonly property bool editing: sidebar.room.renaming === entry.id
                            visible: editing
                            anchors.verticalCenter: parent.verticalCenter
                            width: editing ? freeWidth(titleField) : 0
                            text: editing ? sidebar.room.renameText : ""
                            clip: true
                            selectByMouse: true
                            font.family: Gate.font.body.family
                            font.pointSize: Gate.font.body.pointSize
                            color: Gate.text.primary
                            selectionColor: Gate.voice.agent
                            onTextEdited: sidebar.room.renameText = text
                            onEditingChanged: if (editing) ensureFocus()
                            // Once, when the edit starts: later changes of the text must not select it again.
                            function ensureFocus() {
                                if (editing && sidebar.room.renameFocused && !activeFocus) {
                                    forceActiveFocus()
                                    selectAll()
                                }
                            }
                            Connections {
                                target: sidebar.room
                                function onRenameChanged() { titleField.ensureFocus() }
                            }
                            // The keyboard gone to another item ends the edit; the window
                            // merely losing the desktop's focus does not.
                            onFocusChanged: if (!focus && editing) sidebar.room.renameFocused = false
                            Keys.onReturnPressed: sidebar.room.commitRename()
                            Keys.onEnterPressed: sidebar.room.commitRename()
                            Keys.onEscapePressed: sidebar.room.cancelRename()
                            Rectangle {
                                z: -1
                                anchors.fill: parent
                                anchors.margins: -3
                                radius: 4
                                color: Gate.surface.sunken
                                border.width: 1
                                border.color: Gate.over(Gate.line.strong, color)
                            }
                            GateText {
                                objectName: "sceneTitlePlaceholder"
                                visible: titleField.text === ""
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Scene name"
                                textFormat: Text.PlainText
                                font: titleField.font
                                color: Gate.text.disabled
                                Accessible.ignored: true
                            }
                        }
                        GateText {
                            id: sceneTitle
                            objectName: "sceneTitle"
                            visible: !titleField.editing
                            anchors.verticalCenter: parent.verticalCenter
                            width: freeWidth(sceneTitle)
                            textFormat: Text.PlainText
                            text: entry.title
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: Gate.font.body.family
                            font.pointSize: Gate.font.body.pointSize
                            color: current || targeted ? Gate.text.primary : Gate.text.secondary
                        }
                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: entry.locked
                            symbol: "lock.fill"
                            color: Gate.text.tertiary
                        }
                        GateText {
                            objectName: "circles"
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: String(entry.circles)
                            font.family: Gate.font.timecodeSmall.family
                            font.pointSize: Gate.font.timecodeSmall.pointSize
                            color: entry.circles > 0 ? Gate.voice.director : Gate.text.disabled
                        }
                        Rectangle {
                            objectName: "circlesRing"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: entry.circles > 0
                            width: 8
                            height: 8
                            radius: 4
                            color: "transparent"
                            border.width: 1.25
                            border.color: Gate.voice.director
                        }
                    }
                }
                Item {
                    width: rows.width
                    height: 34
                    SectionLabel {
                        anchors.left: parent.left
                        anchors.leftMargin: 6
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 8
                        text: "Not in a scene"
                    }
                }
                Repeater {
                    model: sidebar.room.binRows
                    delegate: SidebarRow {
                        required property var modelData
                        entry: modelData
                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            symbol: entry.icon
                            color: Gate.text.tertiary
                        }
                        GateText {
                            id: binTitle
                            objectName: "binTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            width: freeWidth(binTitle)
                            textFormat: Text.PlainText
                            text: entry.title
                            elide: Text.ElideRight
                            font.family: Gate.font.body.family
                            font.pointSize: Gate.font.body.pointSize
                            color: current || targeted ? Gate.text.primary : Gate.text.secondary
                        }
                        GateText {
                            objectName: "binCount"
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: entry.count
                            font.family: Gate.font.timecodeSmall.family
                            font.pointSize: Gate.font.timecodeSmall.pointSize
                            color: Gate.text.disabled
                        }
                    }
                }
                PanelPlace {
                    width: rows.width
                    properties: ({ model: sidebar.room.film })
                    sourceComponent: sidebar.panels ? sidebar.panels.madeGroup : null
                }
            }
        }

        Item {
            id: footer
            objectName: "sidebarFooter"
            width: parent.width
            height: footerLines.height
            // Read as one element: its lines' words together.
            Accessible.role: Accessible.StaticText
            Accessible.name: [sidebar.room.copyingLabel, sidebar.room.footerTakes, sidebar.room.footerCircled,
                              sidebar.room.footerSuggested].filter(part => part !== "").join(", ")
            HairlineBorder { topEdge: true; color: Gate.line.subtle }
        Column {
            id: footerLines
            width: parent.width
            topPadding: 10
            bottomPadding: 12
            leftPadding: 14
            rightPadding: 14
            spacing: 4
            Row {
                objectName: "copyingLine"
                visible: sidebar.room.copyingText !== ""
                spacing: 8
                GateText {
                    id: copyingText
                    textFormat: Text.PlainText
                    text: sidebar.room.copyingText
                    font.family: Gate.font.small.family
                    font.pointSize: Gate.font.small.pointSize
                    color: Gate.text.tertiary
                }
                // The bar takes what the line's words leave.
                GateProgress {
                    objectName: "copyingBar"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, footerLines.width - footerLines.leftPadding - footerLines.rightPadding
                                    - copyingText.implicitWidth - parent.spacing)
                    value: sidebar.room.copyingFraction
                }
            }
            Row {
                spacing: 6
                KitIcon { symbol: "film"; color: Gate.text.tertiary }
                GateText {
                    objectName: "footerTakes"
                    textFormat: Text.PlainText
                    text: sidebar.room.footerTakes
                    font.family: Gate.font.small.family
                    font.pointSize: Gate.font.small.pointSize
                    color: Gate.text.tertiary
                }
            }
            Row {
                spacing: 6
                RingMark { anchors.verticalCenter: parent.verticalCenter; size: 10 }
                GateText {
                    objectName: "footerCircled"
                    textFormat: Text.PlainText
                    text: sidebar.room.footerCircled
                    font.family: Gate.font.small.family
                    font.pointSize: Gate.font.small.pointSize
                    color: Gate.text.tertiary
                }
                GemMark { anchors.verticalCenter: parent.verticalCenter }
                GateText {
                    objectName: "footerSuggested"
                    textFormat: Text.PlainText
                    text: sidebar.room.footerSuggested
                    font.family: Gate.font.small.family
                    font.pointSize: Gate.font.small.pointSize
                    color: Gate.text.tertiary
                }
            }
        }
        }
    }
}
