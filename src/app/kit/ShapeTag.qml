import QtQuick
import Korvessan.Kit

// The cut's frame shape on glass: a small outline of the shape and its name.
Item {
    id: tag
    property int frameWidth: 0
    property int frameHeight: 0
    readonly property string name: KitTime.shapeName(frameWidth, frameHeight)
    readonly property size glyph: KitTime.shapeGlyph(frameWidth, frameHeight)

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 10

    GlassBackground { anchors.fill: parent; radius: 6 }
    Row {
        id: row
        x: 8
        y: 5
        spacing: 6
        Item {
            width: tag.glyph.width
            height: Math.max(tag.glyph.height, nameText.implicitHeight)
            Rectangle {
                objectName: "glyph"
                anchors.centerIn: parent
                width: tag.glyph.width
                height: tag.glyph.height
                radius: 1.5
                color: "transparent"
                border.color: Gate.text.secondary
                border.width: 1.2
            }
        }
        GateText {
            id: nameText
            objectName: "name"
            text: tag.name
            textFormat: Text.PlainText
            font: Gate.font.small
            color: Gate.text.primary
        }
    }
}
