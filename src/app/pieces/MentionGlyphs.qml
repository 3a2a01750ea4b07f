import QtQuick
import Korvessan.Kit

// The symbols drawn in place of each mention's "@" in a text view: centred
// in the widened "@" box less 2 points, on the middle of the capitals, and
// never larger than 12 points.
Item {
    id: glyphs
    required property Item edit
    property var marks: []
    anchors.fill: edit
    Repeater {
        model: glyphs.marks
        Text {
            id: mark
            required property var modelData
            objectName: "mentionGlyph"
            visible: box.width > 0
            readonly property rect box: {
                glyphs.edit.text; glyphs.edit.contentWidth; glyphs.edit.contentHeight; glyphs.edit.width;
                // Marks are read a turn after an edit: one may point past the text.
                if (modelData.position + 1 > glyphs.edit.length) return Qt.rect(0, 0, 0, 0);
                const a = glyphs.edit.positionToRectangle(modelData.position);
                const b = glyphs.edit.positionToRectangle(modelData.position + 1);
                return Qt.rect(a.x, a.y, b.y === a.y ? b.x - a.x : 16, a.height);
            }
            readonly property real room: Math.max(1, box.width - 2)
            text: modelData.glyph
            textFormat: Text.PlainText
            font.family: Gate.iconFamily
            font.pixelSize: Math.max(1, Math.min(12, room))
            color: Gate.voice.director
            x: box.x + room / 2 - implicitWidth / 2
            y: box.y + box.height / 2 - implicitHeight / 2
            Accessible.ignored: true
        }
    }
}
