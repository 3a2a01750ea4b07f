import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Shell

// The command palette: a dimmed window with a card holding the search row,
// the ranked results (or a help card, or handing the typed text to the
// editor) and a footer of key hints. Keys come through the palette's own
// filter before the field sees them.
Item {
    id: overlay
    objectName: "commandMenu"
    required property var film
    property var app: null
    // False while the layer fades the palette out: its keys and clicks are
    // let go at once, and it opens afresh if shown again before it goes.
    property bool shown: true
    enabled: shown
    anchors.fill: parent

    CommandPalette {
        id: commands
        film: overlay.film
        app: overlay.app
        window: overlay.Window.window
    }

    // Only a pointer that moves picks the row under it: the choice the
    // typing made stays for Return to run.
    PointerMoves { id: pointerMoves }

    function start() {
        pointerMoves.forget()
        commands.open()
        field.text = commands.query
        field.forceActiveFocus()
    }
    Component.onCompleted: start()
    Component.onDestruction: commands.close()
    onShownChanged: {
        if (shown)
            start()
        else
            commands.close()
    }

    Rectangle {
        objectName: "commandBackdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.45)
        Accessible.ignored: true
        MouseArea {
            anchors.fill: parent
            onClicked: commands.close()
        }
    }

    Item {
        id: panel
        objectName: "commandPanel"
        width: 640
        height: card.height
        x: (overlay.width - width) / 2
        y: 120
        Accessible.role: Accessible.Grouping
        Accessible.name: "Command menu"

        GateShadow { blur: 50; offsetY: 40; color: Qt.rgba(0, 0, 0, 0.95); cornerRadius: 14 }
        // The card cuts what it holds to its curve: a row or its highlight
        // reaching a corner takes the corner's round, and clicks and the
        // wheel still reach the rows.
        RoundedClip {
            id: card
            objectName: "commandCard"
            width: parent.width
            height: content.height
            radius: 14
            ClippedFill {
                anchors.fill: parent
                color: Gate.surface.panel
            }
            Rectangle {
                x: 14
                y: 1
                width: parent.width - 28
                height: 1
                color: Qt.rgba(1, 1, 1, 0.06)
            }

            Column {
                id: content
                width: parent.width
                spacing: 0

                // The search row.
                Item {
                    width: parent.width
                    height: 52
                    Row {
                        x: 18
                        width: parent.width - 36
                        height: parent.height
                        spacing: 12
                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "magnifyingglass"
                            pixels: 16
                            font.weight: Font.Medium
                            color: Gate.text.tertiary
                        }
                        TextInput {
                            id: field
                            objectName: "commandField"
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 16 - 24 - chip.width
                            font: Gate.uiFont(16, 400)
                            color: Gate.text.primary
                            clip: true
                            selectByMouse: true
                            onTextEdited: commands.query = text
                            Accessible.name: "Command menu"
                            GateText {
                                objectName: "commandPrompt"
                                visible: field.text === ""
                                text: "Search commands, notes, scenes, takes"
                                textFormat: Text.PlainText
                                font: field.font
                                color: Gate.text.disabled
                            }
                            Connections {
                                target: commands
                                function onChanged() {
                                    if (field.text !== commands.query) field.text = commands.query
                                }
                            }
                        }
                        OutlineChip {
                            id: chip
                            objectName: "commandContext"
                            anchors.verticalCenter: parent.verticalCenter
                            text: commands.context
                        }
                    }
                    SystemHairline {
                        objectName: "paletteInputLine"
                        anchors.bottom: parent.bottom
                        width: parent.width
                    }
                }

                // The help card, in place of the list.
                Column {
                    objectName: "commandHelp"
                    visible: commands.hasHelp
                    width: parent.width
                    padding: 18
                    spacing: 8
                    Row {
                        spacing: 10
                        KitIcon {
                            objectName: "commandHelpSymbol"
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: "questionmark.circle"
                            pixels: 13
                            font.weight: Font.Medium
                            color: Gate.text.tertiary
                        }
                        GateText {
                            objectName: "commandHelpTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            text: commands.helpTitle
                            textFormat: Text.PlainText
                            font: Gate.uiFont(13, 600)
                            color: Gate.text.primary
                        }
                    }
                    // Under the title: the card's padding, then the body's own indent.
                    GateText {
                        objectName: "commandHelpBody"
                        width: parent.width - 36
                        leftPadding: 25
                        text: commands.helpBody
                        wrapMode: Text.Wrap
                        font: Gate.font.body
                        color: Gate.text.secondary
                        // A web-style line: 3.38 between lines and half of it
                        // above and below.
                        leading: 3.38
                    }
                }

                // The results.
                KitScrollView {
                    id: list
                    objectName: "commandList"
                    visible: !commands.hasHelp
                    width: parent.width
                    height: Math.min(listColumn.height, 400)
                    contentHeight: listColumn.height

                    function reveal(index) {
                        const row = listColumn.rowItem(index)
                        if (!row) return
                        const top = row.mapToItem(listColumn, 0, 0).y
                        if (top < contentY) contentY = top
                        else if (top + row.height > contentY + height) contentY = top + row.height - height
                    }
                    Connections {
                        target: commands
                        function onChanged() { list.reveal(commands.selected) }
                    }

                    Column {
                        id: listColumn
                        x: 6
                        width: parent.width - 12
                        topPadding: 6
                        bottomPadding: 6
                        spacing: 1

                        function rowItem(index) {
                            for (let g = 0; g < groupRepeater.count; ++g) {
                                const group = groupRepeater.itemAt(g)
                                if (!group) continue
                                const found = group.rowItem(index)
                                if (found) return found
                            }
                            return null
                        }

                        // Nothing matched: the query, and handing it to the editor.
                        Column {
                            objectName: "commandNoResults"
                            visible: commands.rowCount === 0
                            width: parent.width
                            spacing: 1
                            Row {
                                x: 12
                                height: 36
                                spacing: 12
                                KitIcon {
                                    objectName: "noMatchesSymbol"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 15
                                    symbol: "magnifyingglass"
                                    pixels: 13
                                    font.weight: Font.Medium
                                    color: Gate.text.disabled
                                }
                                GateText {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "No matches for “" + commands.trimmedQuery + "”"
                                    textFormat: Text.PlainText
                                    font: Gate.font.body
                                    color: Gate.text.tertiary
                                }
                            }
                            Rectangle {
                                objectName: "askEditor"
                                width: parent.width
                                height: 36
                                radius: 8
                                color: Gate.surface.hover
                                Row {
                                    x: 12
                                    height: parent.height
                                    spacing: 12
                                    Item {
                                        width: 15
                                        height: parent.height
                                        GemMark { anchors.centerIn: parent; size: 8 }
                                    }
                                    GateText {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "Ask the editor: “" + commands.trimmedQuery + "”"
                                        textFormat: Text.PlainText
                                        font: Gate.font.body
                                        color: Gate.text.primary
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: commands.askEditor()
                                }
                            }
                        }

                        Repeater {
                            id: groupRepeater
                            model: commands.groups
                            Column {
                                id: groupColumn
                                required property var modelData
                                width: listColumn.width - 0
                                spacing: 1
                                function rowItem(index) {
                                    for (let r = 0; r < rowRepeater.count; ++r) {
                                        const row = rowRepeater.itemAt(r)
                                        if (row && row.row.index === index) return row
                                    }
                                    return null
                                }
                                Item {
                                    width: parent.width
                                    height: sectionTitle.implicitHeight + 15
                                    SectionLabel {
                                        id: sectionTitle
                                        objectName: "commandSection"
                                        x: 12
                                        y: 10
                                        text: groupColumn.modelData.title
                                    }
                                }
                                Repeater {
                                    id: rowRepeater
                                    model: groupColumn.modelData.rows
                                    CommandRowView {
                                        required property var modelData
                                        width: groupColumn.width
                                        row: modelData
                                        selected: modelData.index === commands.selected
                                        onPicked: commands.runRow(modelData.index, false)
                                        onHovered: (at) => { if (pointerMoves.moved(at)) commands.selected = modelData.index; }
                                    }
                                }
                            }
                        }
                    }
                }

                // The footer of key hints.
                Item {
                    width: parent.width
                    height: 36
                    SystemHairline { objectName: "paletteFooterLine"; width: parent.width }
                    Row {
                        x: 16
                        height: parent.height
                        spacing: 16
                        Repeater {
                            model: [
                                { keys: ["↑", "↓"], label: "Move" },
                                { keys: ["↩"], label: "Run" },
                                { keys: ["⇥"], label: commands.tabHint }
                            ]
                            Row {
                                required property var modelData
                                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                                spacing: 6
                                KeyCaps { keys: modelData.keys; small: true }
                                GateText {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: modelData.label
                                    textFormat: Text.PlainText
                                    font: Gate.uiFont(11.5, 400)
                                    color: Gate.text.tertiary
                                }
                            }
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        height: parent.height
                        spacing: 6
                        KeyCaps { anchors.verticalCenter: parent.verticalCenter; keys: ["esc"]; small: true }
                        GateText {
                            objectName: "commandEscHint"
                            anchors.verticalCenter: parent.verticalCenter
                            text: commands.escHint
                            textFormat: Text.PlainText
                            font: Gate.uiFont(11.5, 400)
                            color: Gate.text.tertiary
                        }
                    }
                }
            }
        }
        Rectangle {
            width: card.width
            height: card.height
            radius: 14
            color: "transparent"
            border.color: Gate.line.strong
            border.width: 1
        }
    }
}
