import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Index

// The take at a glance: 16 frames with their timecodes, the indexer's
// rendered sheet once it loads, else the take's painted art in every cell.
// A click on a frame plays from its time.
Rectangle {
    id: view
    objectName: "dailiesContactSheet"
    required property var film
    required property string takeID
    property var preview: ({})
    signal seek(real time)
    readonly property DailiesContactSheetModel sheet: DailiesContactSheetModel {
        film: view.film
        takeID: view.takeID
        preview: view.preview
    }
    width: 640
    height: column.implicitHeight + 12
    color: Gate.surface.panel

    Column {
        id: column
        x: 6
        y: 6
        spacing: 8
        Row {
            leftPadding: 4
            rightPadding: 4
            topPadding: 2
            spacing: 8
            Text {
                objectName: "sheetLabel"
                textFormat: Text.PlainText
                text: view.sheet.label
                font: Gate.font.bodyMedium
                color: Gate.text.primary
            }
            Text {
                objectName: "sheetCount"
                anchors.baseline: parent.children[0].baseline
                textFormat: Text.PlainText
                text: view.sheet.countLine
                font: Gate.font.small
                color: Gate.text.tertiary
            }
        }
        Item {
            objectName: "sheetArea"
            width: 628
            height: view.sheet.sheetHeight
            clip: true
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: Gate.surface.canvas
            }
            Repeater {
                model: view.sheet.cells
                delegate: Item {
                    required property var modelData
                    x: modelData.x
                    y: modelData.y
                    width: modelData.width
                    height: modelData.height
                    clip: true
                    FootageArtView {
                        anchors.fill: parent
                        art: view.sheet.art
                    }
                    HUDTag {
                        objectName: "cellTag"
                        x: 5
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 5
                        transformOrigin: Item.BottomLeft
                        scale: 0.85
                        text: modelData.timecode
                    }
                }
            }
            Thumbnail {
                objectName: "renderedSheet"
                anchors.fill: parent
                path: view.sheet.picture
                opacity: view.sheet.picture !== "" && showsPicture ? 1 : 0
            }
            Repeater {
                model: view.sheet.cells
                delegate: MouseArea {
                    required property var modelData
                    objectName: "frame-" + modelData.timecode
                    readonly property string help: modelData.help
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.accessibleName
                    x: modelData.x
                    y: modelData.y
                    width: modelData.width
                    height: modelData.height
                    onClicked: view.seek(modelData.time)
                }
            }
        }
    }
}
