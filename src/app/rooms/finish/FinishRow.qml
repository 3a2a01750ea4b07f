import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Finish

// One finishing item: its symbol, title with who does it, the detail and a
// bar while the editor works on it; on the right where it stands and the one
// step open to the director, whose button opens the item popover.
Rectangle {
    id: row
    objectName: "finishRow-" + item.id
    required property var finish
    required property var item
    property bool selected: false
    property bool acting: false
    signal tapped

    height: body.implicitHeight + 28
    color: selected ? Gate.surface.panel : "transparent"
    Accessible.role: Accessible.Grouping
    Accessible.name: item.accessible

    TapHandler { onTapped: row.tapped() }
    HairlineBorder { bottomEdge: true }

    component Mark: Row {
        objectName: "doerMark"
        property string name
        property bool agent: false
        property color ink: Gate.text.primary
        spacing: 6
        GemMark { visible: parent.agent; size: 5; anchors.verticalCenter: parent.verticalCenter }
        PinMark { visible: !parent.agent; size: 7; color: Gate.voice.director; anchors.verticalCenter: parent.verticalCenter }
        GateText {
            anchors.verticalCenter: parent.verticalCenter
            text: parent.name
            textFormat: Text.PlainText
            font.family: Gate.uiFont(10, 500, true).family
            font.pixelSize: 10
            font.weight: Font.Medium
            font.letterSpacing: 0.7
            color: parent.ink
        }
    }

    Item {
        id: body
        x: 18
        y: 14
        width: parent.width - 36
        implicitHeight: Math.max(leftHeight, right.implicitHeight)
        // The icon and the texts stand at the top of their part; the two
        // parts are centred on each other.
        readonly property real leftHeight: Math.max(32, texts.implicitHeight)

        Rectangle {
            objectName: "iconTile"
            y: (body.height - body.leftHeight) / 2
            width: 32
            height: 32
            radius: 8
            color: Gate.surface.raised
            border.width: 1
            border.color: Gate.over(Gate.line.subtle, color)
            KitIcon {
                anchors.centerIn: parent
                symbol: row.item.icon
                pixels: 13
                font.weight: Font.Medium
                color: Gate.text.secondary
            }
        }

        Column {
            id: texts
            x: 34 + 14
            y: (body.height - body.leftHeight) / 2
            width: body.width - x - right.width - 14
            spacing: 4
            Item {
                width: parent.width
                height: 32
                Row {
                    id: titleLine
                    spacing: 8
                    height: Math.max(20, implicitHeight)
                    GateText {
                        objectName: "itemTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        // A long title gives way before its doers' marks,
                        // never into the right part.
                        width: Math.min(implicitWidth, Math.max(0, texts.width
                                        - (editorMark.visible ? editorMark.width + titleLine.spacing : 0)
                                        - (youMark.visible ? youMark.width + titleLine.spacing : 0)))
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: row.item.title
                        textFormat: Text.PlainText
                        font: Gate.uiFont(13.5, 600)
                        color: Gate.text.primary
                    }
                    Mark {
                        id: editorMark
                        visible: row.item.editor
                        anchors.verticalCenter: parent.verticalCenter
                        name: "EDITOR"
                        agent: true
                        ink: Gate.voice.agent
                    }
                    Mark {
                        id: youMark
                        visible: row.item.you
                        anchors.verticalCenter: parent.verticalCenter
                        name: "YOU"
                        ink: Gate.voice.director
                    }
                }
            }
            GateText {
                objectName: "itemDetail"
                width: parent.width
                text: row.item.detail
                wrapMode: Text.WordWrap
                lineSpacing: 3
                bottomPadding: 3 + below
                font: Gate.uiFont(12.5, 400)
                color: Gate.text.tertiary
            }
            Row {
                objectName: "workingBar"
                visible: row.item.showsBar
                topPadding: 4
                spacing: 10
                GateProgress {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(220, texts.width - workingWord.width - 10)
                    value: row.item.progress
                    agent: row.item.agent
                    MotionBehavior on value { motion: "settle" }
                }
                GateText {
                    id: workingWord
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Working"
                    textFormat: Text.PlainText
                    font: Gate.font.small
                    color: Gate.text.tertiary
                }
            }
        }

        Column {
            id: right
            objectName: "itemRight"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            width: implicitWidth

            // The deliver row.
            Row {
                visible: row.item.deliver === "running"
                anchors.right: parent.right
                spacing: 6
                GateSpinner { anchors.verticalCenter: parent.verticalCenter }
                GateText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.item.deliverText
                    textFormat: Text.PlainText
                    font: Gate.font.small
                    color: Gate.text.secondary
                }
            }
            GateText {
                visible: row.item.deliver === "count"
                anchors.right: parent.right
                text: row.item.deliverText
                textFormat: Text.PlainText
                font: Gate.font.small
                color: Gate.text.tertiary
            }
            StatusOKLabel {
                visible: row.item.kind === "done" || row.item.deliver === "done"
                anchors.right: parent.right
                title: "Done"
                icon: "checkmark"
            }
            GateButton {
                objectName: "showFiles"
                visible: row.item.deliver === "done"
                anchors.right: parent.right
                size: "small"
                text: "Show files"
                onClicked: row.finish.showFiles()
            }
            GateButton {
                objectName: "review"
                visible: row.item.review
                anchors.right: parent.right
                size: "small"
                text: "Review"
                onClicked: row.finish.review()
                help: row.item.reviewHelp
            }
            GateText {
                objectName: "workingText"
                visible: row.item.kind === "working"
                anchors.right: parent.right
                text: row.item.working
                textFormat: Text.PlainText
                font: Gate.uiFont(12, 400, true)
                color: Gate.text.tertiary
            }
            Chip {
                objectName: "stateChip"
                visible: row.item.chip !== ""
                anchors.right: parent.right
                text: row.item.chip
                style: row.item.kind === "blocked" ? "bad" : "plain"
                mono: row.item.kind === "blocked"
            }
            GateButton {
                objectName: "tryAgain"
                visible: row.item.tryAgain
                enabled: row.item.tryAgainOn
                anchors.right: parent.right
                size: "small"
                text: "Try again"
                onClicked: row.finish.tryAgain()
                help: "Ask the editor to carry on with finishing"
            }
            GateButton {
                id: directorButton
                objectName: "directorButton"
                visible: row.item.button !== ""
                anchors.right: parent.right
                size: "small"
                text: row.item.button
                icon: row.item.buttonIcon ? "plus" : ""
                // A small icon label: the symbol at 10, semibold.
                iconPixels: 10
                iconWeight: Font.DemiBold
                onClicked: row.acting = true

                KitPopover {
                    objectName: "itemPopover"
                    presented: row.acting
                    edge: "bottom"
                    onDismissed: row.acting = false
                    FinishItemPopover {
                        finish: row.finish
                        item: row.item
                        active: row.acting
                        onClose: row.acting = false
                    }
                }
            }
        }
    }
}
