import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Index

// One shot of a take: its keyframe, its description, its start and length,
// and what sets it apart from the others. A click plays from its start.
Item {
    id: shotCard
    objectName: "shotCard-" + shotCard.card.id
    required property var card
    signal chosen
    width: 168
    height: column.implicitHeight
    readonly property string help: shotCard.card.help
    Accessible.role: Accessible.Button
    Accessible.name: shotCard.card.accessibleName
    Accessible.selected: shotCard.card.on

    Column {
        id: column
        width: 168
        spacing: 5
        Item {
            width: 168
            height: 94.5
            ShotKeyframe {
                objectName: "keyframe"
                anchors.fill: parent
                cornerRadius: 6
                keyframe: shotCard.card.keyframe
                art: shotCard.card.art
                ClearOfGrain.clear: true
            }
            Rectangle {
                objectName: "keyframeBorder"
                anchors.fill: parent
                radius: 6
                color: "transparent"
                border.width: shotCard.card.on ? 1.5 : 1
                border.color: shotCard.card.on ? Gate.text.primary : Gate.line.subtle
            }
        }
        GateText {
            objectName: "shotDescription"
            width: 168
            topPadding: 2
            textFormat: Text.PlainText
            text: shotCard.card.description
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Gate.uiFont(12, 400)
            color: !shotCard.card.described ? Gate.text.disabled : shotCard.card.on ? Gate.text.primary : Gate.text.secondary
        }
        // The time in figures that keep their width, then the words that set
        // the shot apart in the plain face, cut short at the card's edge.
        Row {
            objectName: "shotMeta"
            width: 168
            GateText {
                id: metaTime
                objectName: "shotMetaTime"
                width: Math.min(implicitWidth, 168)
                textFormat: Text.PlainText
                text: shotCard.card.metaTime
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Gate.uiFont(11, 400, true)
                color: Gate.text.tertiary
            }
            GateText {
                objectName: "shotMetaWords"
                visible: text !== ""
                anchors.baseline: metaTime.baseline
                width: Math.max(0, 168 - metaTime.width)
                textFormat: Text.PlainText
                text: shotCard.card.metaWords
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Gate.uiFont(11.5, 400)
                color: Gate.text.tertiary
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: shotCard.chosen()
    }
}
