import QtQuick
import Korvessan
import Korvessan.Kit

// The list's head: the title and where the breakdown stands, the chip to the
// editor's questions, the progress or the shots by source; then the banner
// offering an update and the editor's line.
Column {
    id: head
    required property var page
    readonly property var values: page.head
    spacing: 20
    bottomPadding: 20

    Item {
        width: parent.width
        height: Math.max(titles.height, trailing.height)
        Column {
            id: titles
            anchors.bottom: parent.bottom
            spacing: 7
            GateText {
                text: "Breakdown"
                textFormat: Text.PlainText
                font: Gate.brandFont(24, 120, 800)
                color: Gate.text.primary
            }
            GateText {
                objectName: "breakdownSubtitle"
                text: head.values.subtitle || ""
                textFormat: Text.PlainText
                font: Gate.font.small
                color: Gate.text.tertiary
            }
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 16
            Chip {
                objectName: "questionChip"
                visible: !!head.values.question
                anchors.bottom: parent.bottom
                style: "agent"
                icon: "diamond"
                text: head.values.question ? head.values.question.text : ""
                readonly property string help: "Go to the first shot the editor is asking about"
                // A plain button: Tab stops on it, Space or Return presses it.
                readonly property bool tabStop: visible
                Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) head.page.chooseQuestion(); }
                Keys.onReturnPressed: head.page.chooseQuestion()
                Keys.onEnterPressed: head.page.chooseQuestion()
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.description: help
                Accessible.onPressAction: head.page.chooseQuestion()
                FocusRing {}
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: head.page.chooseQuestion()
                }
            }
            Column {
                visible: !!head.values.progress
                spacing: 7
                GateText {
                    objectName: "breakdownProgress"
                    anchors.right: parent.right
                    text: head.values.progress ? head.values.progress.text : ""
                    textFormat: Text.PlainText
                    font: Gate.font.timecode
                    color: Gate.text.primary
                }
                GateProgress {
                    width: 200
                    value: head.values.progress ? head.values.progress.value : 0
                }
            }
            Row {
                visible: !head.values.progress
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Repeater {
                    model: head.values.sources || []
                    Chip {
                        required property var modelData
                        text: modelData.text
                        style: modelData.style
                    }
                }
            }
        }
    }
    // The banner rounded (it cuts its own rule to its corners), and outlined
    // inside them.
    Item {
        visible: !!head.page.banner
        width: parent.width
        height: updateBanner.height
        Banner {
            id: updateBanner
            objectName: "updateBanner"
            width: parent.width
            radius: 10
            icon: "doc.text"
            title: head.page.banner ? head.page.banner.title : ""
            detail: head.page.banner ? head.page.banner.detail : ""
            GateButton {
                text: "Update the breakdown"
                kind: "normal"
                size: "small"
                onClicked: head.page.updateBreakdown()
            }
        }
        Rectangle {
            objectName: "updateBannerOutline"
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.width: 1
            border.color: Gate.line.subtle
        }
    }
    Row {
        visible: head.page.editorSays !== ""
        width: parent.width
        spacing: 9
        GemMark { id: saysGem; size: 8; y: 5 }
        GateText {
            objectName: "editorSays"
            width: Math.max(0, parent.width - saysGem.width - parent.spacing)
            text: head.page.editorSays
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.uiFont(13, 400)
            color: Gate.text.primary
        }
    }
}
