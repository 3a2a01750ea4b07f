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
        // The picked take: a click picks it, C circles it, Return opens it.
        property string picked: ""
        focus: true
        Component.onCompleted: {
            const takes = sceneView.room.shownTakes
            for (let i = 0; i < takes.length; ++i)
                if (takes[i].selected) picked = takes[i].id
        }
        Keys.onPressed: (event) => {
            if (picked === "" || event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)) return
            if (event.key === Qt.Key_C) {
                sceneView.room.toggleCircles([picked])
                event.accepted = true
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                sceneView.room.openTake(picked)
                event.accepted = true
            }
        }
        delegate: Item {
            id: card
            required property var modelData
            objectName: "take-" + modelData.id
            width: 200
            height: 150
            // A frozen drag dims the dragged card.
            opacity: modelData.dragging ? 0.4 : 1
            readonly property bool hovered: scrubArea.containsMouse || modelData.hovered === true
            readonly property bool selected: grid.picked === modelData.id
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
                objectName: "takeFrame"
                anchors.fill: picture
                anchors.margins: card.modelData.circled ? 0 : -1
                color: "transparent"
                radius: 7
                border.width: card.modelData.circled ? 2 : card.selected ? 2 : card.hovered ? 1 : 0
                border.color: card.modelData.circled ? Gate.voice.director
                            : card.selected ? Gate.text.primary : Gate.line.strong
            }
            RingMark {
                objectName: "circledMark"
                visible: card.modelData.circled
                x: 8
                y: 8
                size: 12
            }
            KitIcon {
                objectName: "syncedMark"
                visible: card.modelData.synced === true
                x: picture.width - width - 8
                y: 8
                symbol: "waveform"
                color: Gate.text.primary
            }
            DailiesDurationTag {
                objectName: "takeLength"
                visible: (card.modelData.length ?? "") !== ""
                x: picture.width - width - 6
                y: picture.height - height - 6
                text: card.modelData.length ?? ""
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
                onClicked: {
                    grid.picked = card.modelData.id
                    grid.forceActiveFocus()
                }
                onDoubleClicked: sceneView.room.openTake(card.modelData.id)
            }
        }
    }
}
