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
        Item {
            id: header
            readonly property real line: Math.max(label.implicitHeight, count.implicitHeight)
            width: 628
            height: 2 + line
            GateText {
                id: label
                objectName: "sheetLabel"
                x: 4
                y: 2 + (header.line - implicitHeight) / 2
                textFormat: Text.PlainText
                text: view.sheet.label
                font: Gate.font.bodyMedium
                color: Gate.text.primary
            }
            GateText {
                id: count
                objectName: "sheetCount"
                x: label.x + label.implicitWidth + 8
                y: 2 + (header.line - implicitHeight) / 2
                textFormat: Text.PlainText
                text: view.sheet.countLine
                font: Gate.font.small
                color: Gate.text.tertiary
            }
        }
        // The cells at the corners take the sheet's curve, pictures and fill alike.
        RoundedClip {
            objectName: "sheetArea"
            width: 628
            height: view.sheet.sheetHeight
            radius: 6
            ClippedFill {
                anchors.fill: parent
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
