import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Prep

// One row of the script: its number, the writer's beat, what we see beside
// what we hear, its time and the editor's open question; selection, hover,
// the find marks, the notes bar and the row menu around it.
Item {
    id: row
    required property var page
    property var item: ({})
    readonly property var sizes: page.sizes
    readonly property var picture: item.picture || ({})
    readonly property var sound: item.sound || ({})
    readonly property var beat: item.beat || null
    objectName: "row-" + (item.id || "")
    implicitHeight: main.height + (item.question ? questionLine.height + 10 : 0)

    Accessible.role: Accessible.ListItem
    Accessible.name: "Row " + (item.number || 0)

    // The marks reach 14 beyond the row at the sides.
    Rectangle {
        x: -14
        width: parent.width + 28
        height: parent.height
        visible: !!row.item.selected || row.page.hovered === row.item.id
        color: Gate.surface.panel
        opacity: row.item.selected ? 1 : 0.45
    }
    Rectangle {
        x: -14
        y: 1
        width: parent.width + 28
        height: parent.height - 2
        visible: !!row.item.current
        radius: 8
        color: "transparent"
        border.width: 1.5
        border.color: Gate.text.primary
    }
    Rectangle {
        objectName: "notesBar"
        x: -14
        y: 9
        width: 2
        height: parent.height - 18
        radius: 1
        visible: !!row.item.noted
        color: Gate.voice.director
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Gate.line.subtle
    }

    // The whole row takes the hover, its cells' text fields too, which a
    // hovering area under them would lose the pointer to.
    HoverHandler {
        onHoveredChanged: row.page.hover(row.item.id, hovered)
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                menu.active = true;
                menu.item.openAt(row.item.id, Qt.point(mouse.x, mouse.y));
                return;
            }
            row.page.select(row.item.id, !!(mouse.modifiers & Qt.ShiftModifier),
                            !!(mouse.modifiers & Qt.ControlModifier));
        }
    }

    Row {
        id: main
        y: 0
        width: parent.width
        height: Math.max(body.implicitHeight, 18) + 2 * row.sizes.space
        spacing: 16
        topPadding: row.sizes.space

        // The number column: the pass gem, the find dot and the number.
        Item {
            width: 30
            height: 18
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5
                GemMark {
                    visible: !!row.item.passMark
                    size: 7
                    solid: true
                    anchors.verticalCenter: parent.verticalCenter
                }
                Rectangle {
                    visible: !!row.item.found && !row.item.current
                    width: 4
                    height: 4
                    radius: 2
                    color: Gate.text.secondary
                    anchors.verticalCenter: parent.verticalCenter
                }
                GateText {
                    objectName: "rowNumber"
                    text: String(row.item.number || 0)
                    textFormat: Text.PlainText
                    font: Gate.font.timecodeSmall
                    color: row.item.current ? Gate.text.primary : Gate.text.disabled
                }
            }
        }

        Column {
            id: body
            width: main.width - 30 - 40 - 2 * 16
            spacing: 10

            // The writer's beat: one line closed, whole when open.
            Loader {
                id: beatLine
                visible: row.beat !== null
                active: visible
                width: parent.width
                sourceComponent: Item {
                    height: row.beat && !row.beat.whole ? beatTitle.implicitHeight : beatText.implicitHeight
                    Accessible.role: Accessible.Button
                    // Named by its own words; the hint says what a press does.
                    Accessible.name: !row.beat ? "" : row.beat.whole ? beatText.plainText : row.beat.title
                    Accessible.description: row.beat && !row.beat.open ? "Shows the writer’s beat" : ""
                    property string help: row.beat && !row.beat.open ? "Show the writer’s beat" : ""
                    Rectangle {
                        x: -5
                        y: -3
                        width: parent.width + 10
                        height: parent.height + 6
                        radius: 5
                        visible: !!(row.beat && row.beat.found)
                        color: Gate.surface.hover
                    }
                    // Closed with a title: the title alone, in medium weight.
                    GateText {
                        id: beatTitle
                        objectName: "beatTitle"
                        visible: !!(row.beat && !row.beat.whole)
                        width: Math.min(implicitWidth, parent.width - 14)
                        text: row.beat ? row.beat.title : ""
                        elide: Text.ElideRight
                        font: Gate.uiFont(row.sizes.beat, Font.Medium)
                        color: Gate.text.secondary
                        lineSpacing: 2
                    }
                    // Shown whole, or without a title: the writer's words as
                    // runs of plain text, the title in medium weight before them.
                    RunsText {
                        id: beatText
                        objectName: "beat"
                        visible: !!(row.beat && row.beat.whole)
                        width: parent.width
                        font: Gate.uiFont(row.sizes.beat, 400)
                        color: Gate.text.tertiary
                        lineSpacing: 2
                        lineCap: row.beat && row.beat.open ? 0 : 1
                        runs: {
                            const b = row.beat;
                            if (!b || !b.whole) return [];
                            const tail = { "text": b.body, "color": Gate.text.tertiary };
                            if (b.title === "") return [tail];
                            return [{ "text": b.title, "color": Gate.text.secondary,
                                      "font": Gate.uiFont(row.sizes.beat, Font.Medium) },
                                    { "text": "  " + b.body, "color": Gate.text.tertiary }];
                        }
                    }
                    // On the title's first baseline, 6 after it.
                    KitIcon {
                        id: chevron
                        objectName: "beatChevron"
                        visible: !!(row.beat && !row.beat.whole)
                        symbol: "chevron.right"
                        pixels: 8
                        font.weight: Font.DemiBold
                        color: Gate.text.disabled
                        x: beatTitle.width + 6
                        anchors.baseline: beatTitle.baseline
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: (mouse) => row.page.toggleBeat(row.item.id, !!(mouse.modifiers & Qt.ShiftModifier),
                                                                  !!(mouse.modifiers & Qt.ControlModifier))
                    }
                }
            }

            Row {
                width: parent.width
                spacing: row.sizes.gap
                readonly property real half: (width - spacing) / 2

                // What we see: the board, the text and its tag line.
                Row {
                    width: parent.half
                    spacing: 14
                    Item {
                        width: row.sizes.board
                        height: row.picture.shows === "hatch" ? row.sizes.board * 9 / 16 : board.height
                        BoardView {
                            id: board
                            visible: row.picture.shows !== "hatch"
                            width: parent.width
                            height: width * 9 / 16
                            kind: row.picture.shows === "empty" ? "empty" : (row.picture.board || "medium")
                            move: row.picture.shows === "empty" ? "" : (row.picture.move || "")
                        }
                        // Made only in the rows that show it, as the writing
                        // line and the question are: every row making all
                        // three made the page's first showing slow.
                        Loader {
                            anchors.fill: parent
                            visible: row.picture.shows === "hatch"
                            active: visible
                            sourceComponent: Rectangle {
                                radius: 4
                                color: Gate.surface.sunken
                                Hatching { objectName: "emptyHatching"; anchors.fill: parent; radius: 4; strength: 0.08 }
                                border.width: 1
                                border.color: Gate.over(Gate.line.subtle, color)
                            }
                        }
                    }
                    Column {
                        width: parent.width - row.sizes.board - 14
                        spacing: 4
                        Loader {
                            visible: !!row.picture.writing
                            active: visible
                            sourceComponent: Row {
                                spacing: 8
                                GateSpinner { anchors.verticalCenter: parent.verticalCenter }
                                GateText {
                                    text: "Writing…"
                                    textFormat: Text.PlainText
                                    font: Gate.uiFont(row.sizes.pictureText, 400)
                                    color: Gate.voice.agent
                                }
                            }
                        }
                        ScriptCellField {
                            visible: !row.picture.writing
                            width: parent.width
                            page: row.page
                            kind: "picture"
                            rowID: row.item.id || ""
                            text: row.picture.text || ""
                            placeholder: row.picture.placeholder || ""
                            size: row.sizes.pictureText
                            found: !!row.picture.found
                            preview: row.picture.preview
                        }
                        Row {
                            objectName: "pictureTags"
                            visible: (row.picture.chips || []).length > 0 || (row.picture.shotWords || "") !== ""
                            spacing: 6
                            Repeater {
                                model: row.picture.chips || []
                                Chip {
                                    required property var modelData
                                    text: modelData.text
                                    style: modelData.style
                                    icon: modelData.icon
                                    mono: modelData.mono
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                            GateText {
                                visible: text !== ""
                                text: row.picture.shotWords || ""
                                textFormat: Text.PlainText
                                font: Gate.uiFont(row.sizes.shotWords, 400)
                                color: Gate.text.tertiary
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                }

                // What we hear: the speaker line over the words.
                Column {
                    width: parent.half
                    spacing: 1
                    GateText {
                        objectName: "speaker"
                        visible: text !== ""
                        text: row.sound.speaker || ""
                        textFormat: Text.PlainText
                        readonly property font base: Gate.uiFont(10, 600, true)
                        font: Qt.font({family: base.family, pointSize: base.pointSize, weight: base.weight,
                                       letterSpacing: 0.6})
                        color: Gate.text.tertiary
                    }
                    ScriptCellField {
                        width: parent.width
                        page: row.page
                        kind: "sound"
                        rowID: row.item.id || ""
                        text: row.sound.text || ""
                        placeholder: row.sound.placeholder || ""
                        size: row.sound.size || 14
                        italic: !!row.sound.italic
                        secondary: !!row.sound.italic
                        found: !!row.sound.found
                    }
                }
            }
        }

        GateText {
            width: 40
            height: 18
            horizontalAlignment: Text.AlignRight
            text: row.item.seconds || ""
            textFormat: Text.PlainText
            font: Gate.font.timecodeSmall
            color: Gate.text.disabled
        }
    }

    // The editor's open question: a click anywhere on it asks.
    Loader {
        id: questionLine
        visible: !!row.item.question
        active: visible
        x: 46
        y: main.height
        width: parent.width - 46 - 56
        sourceComponent: Item {
            objectName: "questionLine"
            height: Math.max(answer.implicitHeight, 22)
            MouseArea {
                anchors.fill: parent
                onClicked: row.page.ask(row.item.id)
            }
            Row {
                anchors.fill: parent
                spacing: 9
                GemMark {
                    id: questionGem
                    size: 8
                    anchors.verticalCenter: parent.verticalCenter
                }
                GateText {
                    objectName: "questionText"
                    // What the gem, the gap before Answer and Answer leave,
                    // the row's spacing standing between all four.
                    width: Math.max(0, parent.width - questionGem.width - answerGap.width - answer.width
                                       - 3 * parent.spacing)
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.item.question || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Gate.uiFont(row.sizes.beat, 400)
                    color: Gate.text.secondary
                }
                Item { id: answerGap; width: 8; height: 1 }
                GateButton {
                    id: answer
                    objectName: "answerQuestion"
                    text: "Answer…"
                    kind: "ghost"
                    size: "small"
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: row.page.ask(row.item.id)
                }
            }
        }
    }

    // Made at the first right click: a menu in every row made the page's
    // first showing cost several times the rows themselves.
    Loader {
        id: menu
        active: false
        sourceComponent: ScriptRowMenu {
            anchor: row
            page: row.page
        }
    }
}
