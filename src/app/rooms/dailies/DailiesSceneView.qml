import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Dailies

// The takes of the scene or bin the room shows, as pictures with their
// labels and captions; a click opens a take in the viewer.
Item {
    id: sceneView
    objectName: "dailiesSceneView"
    required property DailiesRoomView room

    Text {
        id: heading
        objectName: "shownTitle"
        x: 28
        y: 22
        textFormat: Text.PlainText
        text: sceneView.room.shownTitle
        font.family: Gate.font.bodyMedium.family
        font.pointSize: Gate.font.bodyMedium.pointSize
        font.weight: Gate.font.bodyMedium.weight
        color: Gate.text.primary
    }

    GridView {
        id: grid
        objectName: "takesGrid"
        x: 20
        y: heading.y + heading.height + 14
        width: parent.width - 40
        height: parent.height - y - 12
        clip: true
        cellWidth: 212
        cellHeight: 160
        model: sceneView.room.shownTakes
        delegate: Item {
            id: card
            required property var modelData
            objectName: "take-" + modelData.id
            width: 200
            height: 150
            DailiesTakeThumb {
                id: picture
                objectName: "takePicture"
                width: 200
                height: 112.5
                cornerRadius: 7
                assetID: card.modelData.assetID
                path: card.modelData.path ?? ""
                thumbnailPath: card.modelData.thumbnailPath ?? ""
                duration: card.modelData.duration ?? 0
                art: card.modelData.art
                preview: card.modelData.preview
                ClearOfGrain.clear: true
                // A scrub across the picture shows the frame under the pointer.
                scrub: scrubArea.containsMouse && !card.modelData.preview
                       ? Math.max(0, Math.min(1, scrubArea.mouseX / width)) : undefined
                MouseArea {
                    id: scrubArea
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.NoButton
                }
            }
            Rectangle {
                visible: card.modelData.circled
                anchors.fill: picture
                color: "transparent"
                radius: 7
                border.width: 2
                border.color: Gate.voice.director
            }
            Text {
                objectName: "takeLabel"
                y: picture.height + 6
                width: parent.width
                textFormat: Text.PlainText
                text: card.modelData.label
                elide: Text.ElideRight
                font.family: Gate.font.bodyMedium.family
                font.pointSize: Gate.font.bodyMedium.pointSize
                color: Gate.text.primary
            }
            Text {
                objectName: "takeCaption"
                y: picture.height + 22
                width: parent.width
                textFormat: Text.PlainText
                text: card.modelData.caption
                elide: Text.ElideRight
                font.family: Gate.font.small.family
                font.pointSize: Gate.font.small.pointSize
                color: Gate.text.tertiary
            }
            MouseArea {
                anchors.fill: parent
                onDoubleClicked: sceneView.room.openTake(card.modelData.id)
            }
        }
    }
}
