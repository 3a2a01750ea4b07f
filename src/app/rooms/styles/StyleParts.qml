import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Styles

// Everything a saved style holds besides its words, read-only: how a film
// in it runs, example moments, layouts, transitions, moves, the videos it
// was learnt from, and what its folder carries.
Column {
    id: parts
    objectName: "styleParts"
    // StylePartsView::of of the style.
    property var parts: ({})
    width: parent ? parent.width : 580
    spacing: 22

    SettingsGroup {
        objectName: "partsRuns"
        visible: (parts.parts.sections || []).length > 0
        width: parent.width
        label: "How one runs"
        note: "The editor shapes a first cut this way."
        Repeater {
            model: parts.parts.sections || []
            SettingsRow {
                required property var modelData
                required property int index
                first: index === 0
                minHeight: 44
                label: modelData.name
                detail: modelData.what
                GateText {
                    objectName: "sectionTime"
                    visible: modelData.time !== ""
                    text: modelData.time
                    textFormat: Text.PlainText
                    font: Gate.uiFont(11.5, 400, true)
                    color: Gate.text.tertiary
                }
            }
        }
    }

    SettingsGroup {
        objectName: "partsExamples"
        visible: (parts.parts.examples || []).length > 0
        width: parent.width
        label: "Examples"
        note: "Moments the editor looks at when it cuts in this style."
        Item {
            width: parent.width
            height: grid.height + 28
            Grid {
                id: grid
                x: 14
                y: 14
                columns: 3
                columnSpacing: 14
                rowSpacing: 16
                readonly property real cell: (parent.width - 28 - 28) / 3
                Repeater {
                    model: parts.parts.examples || []
                    Column {
                        objectName: "exampleCard"
                        required property var modelData
                        width: grid.cell
                        spacing: 7
                        Item {
                            width: parent.width
                            height: width * 9 / 16
                            ClearOfGrain.clear: true
                            Rectangle {
                                anchors.fill: parent
                                radius: 6
                                color: Gate.surface.sunken
                            }
                            StyleStill {
                                objectName: "exampleStill"
                                anchors.fill: parent
                                file: modelData.still
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: 6
                                color: "transparent"
                                border.width: 1
                                border.color: Gate.line.subtle
                            }
                        }
                        // A web-style line height of 1.21.
                        GateText {
                            objectName: "exampleText"
                            width: parent.width
                            text: modelData.text
                            lineCap: 3
                            leading: 11.5 * 0.21
                            font: Gate.uiFont(11.5, 400)
                            color: Gate.text.secondary
                            readonly property string help: modelData.text
                        }
                    }
                }
            }
        }
    }

    SettingsGroup {
        objectName: "partsLayouts"
        visible: (parts.parts.layouts || []).length > 0
        width: parent.width
        label: "Layouts"
        note: "Pick one from the Layout button under the picture, or ask the editor to change them."
        Item {
            width: parent.width
            height: layoutRow.height + 28
            Row {
                id: layoutRow
                x: 14
                y: 14
                spacing: 18
                Repeater {
                    model: parts.parts.layouts || []
                    Column {
                        required property var modelData
                        spacing: 6
                        LayoutGlyph {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 64
                            height: 36
                            layout: modelData.layout
                            lit: false
                        }
                        GateText {
                            objectName: "layoutName"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: modelData.label
                            textFormat: Text.PlainText
                            font: Gate.font.caption
                            color: Gate.text.secondary
                        }
                    }
                }
            }
        }
    }

    SettingsGroup {
        objectName: "partsTransitions"
        visible: (parts.parts.transitions || []).length > 0
        width: parent.width
        label: "Transitions"
        note: "Ask for them by name; each brings its sound."
        Repeater {
            model: parts.parts.transitions || []
            SettingsRow {
                required property var modelData
                required property int index
                first: index === 0
                minHeight: 44
                label: modelData.name
                detail: modelData.line
            }
        }
    }

    SettingsGroup {
        objectName: "partsMoves"
        visible: (parts.parts.moves || []).length > 0
        width: parent.width
        label: "Moves"
        note: "Korvessan makes these itself when the editor asks for them."
        Repeater {
            model: parts.parts.moves || []
            SettingsRow {
                required property var modelData
                required property int index
                first: index === 0
                minHeight: 44
                label: modelData
            }
        }
    }

    SettingsGroup {
        objectName: "partsSources"
        visible: (parts.parts.sources || []).length > 0
        width: parent.width
        label: "Learned from"
        note: "What Korvessan measured in each video. The videos themselves aren’t kept."
        Repeater {
            model: parts.parts.sources || []
            SettingsRow {
                required property var modelData
                required property int index
                first: index === 0
                minHeight: 56
                label: modelData.title
                detail: modelData.detail
                GateButton {
                    objectName: "openSource"
                    visible: modelData.link !== ""
                    kind: "ghost"
                    size: "small"
                    icon: "arrow.up.right.square"
                    iconPixels: 12
                    iconWeight: Font.Normal
                    iconOnly: true
                    readonly property string help: "Open the video"
                    Accessible.name: "Open the video"
                    onClicked: Qt.openUrlExternally(modelData.link)
                }
            }
        }
    }

    SettingsGroup {
        objectName: "partsFolder"
        width: parent.width
        label: "In its folder"
        SettingsRow {
            first: true
            minHeight: 44
            label: parts.parts.contents || "Nothing yet"
            detail: "Graphics, transitions, sounds, fonts and a look go in its folder."
        }
    }
}
