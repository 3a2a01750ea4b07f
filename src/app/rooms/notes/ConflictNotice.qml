import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// Two notes pulling against each other while the editor cuts: which one it
// follows and why, and a switch to follow the other.
Notice {
    id: notice
    objectName: "conflictNotice"
    required property var cutting
    required property var card
    tone: "voice"
    inset: true

    HoverHandler {
        onHoveredChanged: hovered ? notice.cutting.beginHighlight() : notice.cutting.endHighlight()
    }
    Component.onDestruction: notice.cutting.endHighlight()

    Row {
        width: parent.width
        spacing: 8
        GemMark {
            anchors.verticalCenter: parent.verticalCenter
            size: 8
        }
        Text {
            objectName: "conflictTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 16 - dismiss.width - 16
            text: notice.card.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.uiFont(13, 600)
            color: Gate.text.primary
        }
        GateButton {
            id: dismiss
            objectName: "conflictDismiss"
            anchors.verticalCenter: parent.verticalCenter
            kind: "ghost"
            size: "small"
            iconOnly: true
            icon: "xmark"
            readonly property string help: "Dismiss. The decision stays."
            onClicked: notice.cutting.dismissConflict()
        }
    }
    NoticeText {
        objectName: "conflictWords"
        width: parent.width
        text: notice.card.words
        small: notice.card.small
    }
    Rectangle {
        width: segments.width + 4
        height: 28
        radius: 9
        color: Gate.surface.canvas
        border.color: Gate.line.subtle
        border.width: 1
        Accessible.role: Accessible.Grouping
        Accessible.name: notice.card.choiceLabel
        Row {
            id: segments
            x: 2
            y: 2
            Repeater {
                model: notice.card.segments
                delegate: Rectangle {
                    id: segment
                    required property var modelData
                    objectName: "conflictSegment"
                    readonly property bool selected: modelData.selected
                    width: segmentRow.width + 22
                    height: 24
                    radius: 7
                    color: selected ? Gate.surface.raised : "transparent"
                    border.color: selected ? Gate.line.subtle : "transparent"
                    border.width: 1
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.label
                    Accessible.checked: selected
                    Row {
                        id: segmentRow
                        x: 11
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: badge.width + 10
                            height: 16
                            radius: 6
                            color: Gate.voice.directorWash
                            Text {
                                id: badge
                                anchors.centerIn: parent
                                text: segment.modelData.number
                                textFormat: Text.PlainText
                                font: Gate.uiFont(11, 500, true)
                                color: Gate.voice.director
                            }
                        }
                        Text {
                            objectName: "conflictSegmentLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            text: segment.modelData.label
                            textFormat: Text.PlainText
                            font: Gate.uiFont(12, 500)
                            color: segment.selected ? Gate.text.primary : Gate.text.tertiary
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: notice.cutting.follow(segment.modelData.noteID)
                    }
                }
            }
        }
    }
    Text {
        objectName: "conflictHelp"
        width: parent.width
        text: notice.card.help
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Gate.font.small
        color: Gate.text.tertiary
    }
}
