import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Shell

// The keys of the grouped actions in a panel over the film window, filtered
// by a search and dimmed where they don't work in the room on screen.
Item {
    id: overlay
    objectName: "shortcutsOverlay"
    required property var film
    // False while the layer fades the overlay out: it takes no more keys or clicks.
    property bool shown: true
    enabled: shown
    anchors.fill: parent
    focus: true
    Keys.onEscapePressed: view.close()
    // Asked for again while it fades out, it opens as a new overlay does:
    // the search empty and in the keyboard.
    onShownChanged: {
        if (!shown) return;
        search.text = "";
        view.query = "";
        search.forceActiveFocus();
    }

    ShortcutsView {
        id: view
        film: overlay.film
    }

    Rectangle {
        anchors.fill: parent
        color: Gate.surface.scrim
        Accessible.ignored: true
        MouseArea {
            anchors.fill: parent
            onClicked: view.close()
        }
    }

    Item {
        id: panel
        objectName: "shortcutsPanel"
        width: 1000
        height: column.height
        anchors.centerIn: parent
        Accessible.role: Accessible.Dialog
        Accessible.name: "Keyboard shortcuts"
        GateShadow { blur: 40; offsetY: 30; color: Qt.rgba(0, 0, 0, 0.9); cornerRadius: 14 }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: Gate.surface.ground
            border.color: Gate.over(Gate.line.strong, color)
            border.width: 1
        }
        // Clicks on the panel stay on it.
        MouseArea { anchors.fill: parent }

        Column {
            id: column
            width: parent.width
            // The head.
            Column {
                x: 22
                width: parent.width - 44
                topPadding: 20
                bottomPadding: 10
                spacing: 6
                Item {
                    width: parent.width
                    height: Math.max(title.implicitHeight, 28)
                    GateText {
                        id: title
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Keyboard"
                        textFormat: Text.PlainText
                        font: Gate.brandFont(24, 120, 800)
                        color: Gate.text.primary
                        Accessible.role: Accessible.Heading
                    }
                    Item {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 220
                        height: 28
                        GateFieldBackground { anchors.fill: parent }
                        Row {
                            x: 10
                            width: parent.width - 20
                            height: parent.height
                            spacing: 8
                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                symbol: "magnifyingglass"
                                pixels: 11
                                font.weight: Font.Medium
                                color: Gate.text.tertiary
                            }
                            TextInput {
                                id: search
                                objectName: "shortcutsSearch"
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 19
                                font: Gate.font.body
                                color: Gate.text.primary
                                clip: true
                                focus: true
                                onTextEdited: view.query = text
                                Keys.onEscapePressed: view.close()
                                GateText {
                                    visible: search.text === ""
                                    text: "Search shortcuts"
                                    textFormat: Text.PlainText
                                    font: Gate.font.body
                                    color: Gate.text.disabled
                                }
                            }
                        }
                    }
                }
                TextRunLine {
                    objectName: "shortcutsSettingsLine"
                    size: 12
                    runs: [
                        { text: "Keys work in the room shown. Change them in ", color: Gate.text.tertiary, weight: 400 },
                        { text: "Settings › Shortcuts", color: Gate.text.secondary, weight: 400 },
                        { text: ".", color: Gate.text.tertiary, weight: 400 }
                    ]
                    Accessible.role: Accessible.Link
                    // Handlers, not an item: a Row lays out its items and takes no anchors.
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: view.openSettings() }
                }
            }
            // The grid: three columns, a cell per group with rows.
            Grid {
                id: grid
                objectName: "shortcutsGrid"
                x: 22
                topPadding: 14
                bottomPadding: 22
                columns: 3
                columnSpacing: 36
                rowSpacing: 24
                readonly property real cellWidth: (panel.width - 44 - 2 * 36) / 3
                Repeater {
                    model: view.groups
                    Column {
                        id: cell
                        required property var modelData
                        width: grid.cellWidth
                        spacing: 2
                        Item {
                            width: parent.width
                            height: groupTitle.implicitHeight + 8
                            SectionLabel {
                                id: groupTitle
                                objectName: "shortcutsGroup"
                                text: cell.modelData.title
                            }
                        }
                        Repeater {
                            model: cell.modelData.rows
                            Item {
                                id: shortcutRow
                                objectName: "shortcutRow"
                                required property var modelData
                                readonly property string label: modelData.label
                                readonly property bool dimmed: modelData.dimmed
                                readonly property string help: modelData.tooltip
                                width: cell.width
                                height: 28
                                Accessible.role: Accessible.StaticText
                                Accessible.name: modelData.spoken
                                Row {
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 8
                                    GateText {
                                        objectName: "shortcutLabel"
                                        text: shortcutRow.modelData.label
                                        textFormat: Text.PlainText
                                        font: Gate.font.body
                                        color: Gate.text.secondary
                                    }
                                    GateText {
                                        objectName: "shortcutEdited"
                                        visible: shortcutRow.modelData.edited
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "Edited"
                                        textFormat: Text.PlainText
                                        font: Gate.uiFont(11.5, 400)
                                        color: Gate.text.tertiary
                                    }
                                }
                                KeyCaps {
                                    objectName: "shortcutCaps"
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    keys: shortcutRow.modelData.caps
                                    dimmed: shortcutRow.modelData.dimmed
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
