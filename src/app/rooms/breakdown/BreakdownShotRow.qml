import QtQuick
import Korvessan
import Korvessan.Kit

// One planned shot: its code, picture, what it shows, where it plays or its
// takes, its length and status, and the editor's open question.
Item {
    id: row
    property var item: ({})
    // 0, 1, 2: narrow, medium, wide.
    property int step: 0
    signal chosen
    function sized(values) { return values[step] }
    readonly property var picture: [Qt.size(96, 54), Qt.size(112, 63), Qt.size(128, 72)][step]
    readonly property bool footage: !!item.takes
    objectName: "shot-" + (item.id || "")
    implicitHeight: content.implicitHeight + 2 * sized([13, 16, 19])

    Accessible.role: Accessible.Button
    Accessible.name: (item.code || "") + " " + (item.what || "")
    Accessible.onPressAction: row.chosen()
    // A button: Tab stops on it, Space or Return selects the shot.
    readonly property bool tabStop: true
    Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) row.chosen(); }
    Keys.onReturnPressed: row.chosen()
    Keys.onEnterPressed: row.chosen()
    FocusRing { radius: 11 }

    Rectangle {
        anchors.fill: parent
        visible: !!row.item.selected
        radius: 8
        color: Gate.surface.panel
        border.width: 1
        border.color: Gate.over(Gate.line.subtle, color)
    }
    Rectangle {
        visible: !row.item.selected
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Gate.line.subtle
    }
    MouseArea {
        anchors.fill: parent
        onClicked: row.chosen()
    }

    Column {
        id: content
        x: 8
        y: row.sized([13, 16, 19])
        width: parent.width - 16
        spacing: 9
        Row {
            width: parent.width
            spacing: 14
            Row {
                width: 34
                spacing: 5
                anchors.verticalCenter: parent.verticalCenter
                GemMark {
                    visible: !!row.item.marked
                    size: 7
                    solid: true
                    anchors.verticalCenter: parent.verticalCenter
                }
                GateText {
                    objectName: "shotCode"
                    text: row.item.code || ""
                    textFormat: Text.PlainText
                    font: Gate.uiFont(12, 600, true)
                    color: Gate.text.primary
                }
            }
            ShotPicture {
                width: row.picture.width
                height: row.picture.height
                anchors.verticalCenter: parent.verticalCenter
                choice: row.item.picture || ({})
            }
            // The gaps between the items shown: the footage stage shows one
            // column fewer (the takes in place of the plays and the length).
            Column {
                id: words
                width: parent.width - 34 - row.picture.width - (row.footage ? 164 : row.sized([210, 255, 300]) + 40)
                       - (row.footage ? 110 : 86) - 14 * (row.footage ? 4 : 5)
                anchors.verticalCenter: parent.verticalCenter
                spacing: row.sized([3, 4, 5])
                GateText {
                    width: parent.width
                    text: row.item.what || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: row.sized([2, 3, 3])
                    elide: Text.ElideRight
                    font: Gate.uiFont(row.sized([13, 14, 15]), 400)
                    color: Gate.text.primary
                }
                GateText {
                    width: parent.width
                    visible: text !== ""
                    text: row.item.how || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font: Gate.uiFont(row.sized([12, 13, 14]), 400)
                    color: Gate.text.secondary
                }
                GateText {
                    objectName: "shotCaption"
                    width: parent.width
                    text: row.item.caption || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Gate.uiFont(row.sized([11, 12, 12]), 400)
                    color: Gate.text.tertiary
                }
            }
            Column {
                visible: !row.footage
                width: row.sized([210, 255, 300])
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                GateText {
                    width: parent.width
                    visible: text !== ""
                    text: row.item.playsName || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font: Gate.uiFont(row.sized([11.5, 12.5, 12.5]), 400)
                    color: Gate.text.secondary
                }
                GateText {
                    objectName: "shotPlays"
                    width: parent.width
                    text: row.item.playsTimes || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Gate.uiFont(row.sized([10.5, 11.5, 11.5]), 500, true)
                    color: Gate.text.tertiary
                }
            }
            GateText {
                visible: !row.footage
                width: 40
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: row.item.length || ""
                textFormat: Text.PlainText
                font: Gate.font.mono
                color: Gate.text.secondary
            }
            Row {
                visible: row.footage
                width: 164
                spacing: 4
                anchors.verticalCenter: parent.verticalCenter
                readonly property var strip: row.item.takes || ({})
                GateText {
                    visible: !!parent.strip.dash
                    text: "—"
                    textFormat: Text.PlainText
                    font: Gate.font.small
                    color: Gate.text.disabled
                }
                Repeater {
                    model: parent.strip.tiles || []
                    Item {
                        required property var modelData
                        objectName: "take-" + modelData.id
                        width: 42
                        height: 24
                        Thumbnail {
                            anchors.fill: parent
                            objectName: "takeThumb"
                            path: parent.modelData.thumbnail || ""
                            art: parent.modelData.art || "dusk"
                            cornerRadius: 3
                        }
                        // The code's shadow: black, soft over a point, not offset.
                        TextShadow {
                            objectName: "takeCodeShadow"
                            x: takeCode.x - margin
                            y: takeCode.y - margin
                            width: takeCode.width + 2 * margin
                            height: takeCode.height + 2 * margin
                            text: takeCode.text
                            font: takeCode.font
                            textWidth: takeCode.width
                            blur: 1
                            color: "black"
                        }
                        GateText {
                            id: takeCode
                            objectName: "takeCode"
                            x: 3
                            y: 2
                            text: parent.modelData.code
                            textFormat: Text.PlainText
                            font: Gate.uiFont(8.5, 600, true)
                            color: Gate.text.primary
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 3
                            color: "transparent"
                            border.width: parent.modelData.circled ? 1.5 : 1
                            border.color: parent.modelData.circled ? Gate.voice.director : Gate.line.subtle
                        }
                    }
                }
                GateText {
                    visible: (parent.strip.more || 0) > 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: "+" + (parent.strip.more || 0)
                    textFormat: Text.PlainText
                    font: Gate.font.mono
                    color: Gate.text.tertiary
                }
            }
            Item {
                width: row.footage ? 110 : 86
                height: status.height
                anchors.verticalCenter: parent.verticalCenter
                Chip {
                    id: status
                    objectName: "shotStatus"
                    anchors.right: parent.right
                    text: row.item.status ? row.item.status.text : ""
                    style: row.item.status ? row.item.status.style : "plain"
                    icon: row.item.status ? row.item.status.icon : ""
                }
            }
        }
        Row {
            visible: (row.item.question || "") !== ""
            x: row.sized([158, 174, 190])
            width: parent.width - x
            spacing: 9
            GemMark { id: questionGem; size: 8; anchors.verticalCenter: parent.verticalCenter }
            GateText {
                objectName: "shotQuestion"
                // Answer… stands at the trailing end, at least 8 beyond the
                // gaps from the words.
                width: Math.max(0, parent.width - questionGem.width - answerGap.width - answerLabel.width
                                   - 3 * parent.spacing)
                text: row.item.question || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Gate.uiFont(row.sized([12.5, 13.5, 14.5]), 400)
                color: Gate.text.secondary
                anchors.verticalCenter: parent.verticalCenter
            }
            Item { id: answerGap; width: 8; height: 1 }
            GateText {
                id: answerLabel
                objectName: "shotAnswer"
                text: "Answer…"
                textFormat: Text.PlainText
                font: Gate.uiFont(12, 500)
                color: Gate.text.secondary
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
