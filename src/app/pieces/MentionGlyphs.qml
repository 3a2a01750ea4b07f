import QtQuick
import Korvessan
import Korvessan.Kit

// The symbols drawn in place of each mention's "@" in a text view: centred
// in the widened "@" box less 2 points, on the middle of the capitals, and
// never larger than `pixels`, at `weight` (the kit's icon draws the weights
// the icon font's one face lacks).
Item {
    id: glyphs
    required property Item edit
    property var marks: []
    property real pixels: 12
    property int weight: Font.Medium
    anchors.fill: edit
    // The words' own type: where a line's baseline stands below its top, and
    // how tall its capitals are.
    FontMetrics {
        id: words
        font: glyphs.edit.font
    }
    readonly property real capHeight: words.tightBoundingRect("H").height
    Repeater {
        model: glyphs.marks
        KitIcon {
            id: mark
            required property var modelData
            objectName: "mentionGlyph"
            visible: box.width > 0 && symbol !== ""
            readonly property rect box: {
                glyphs.edit.text; glyphs.edit.contentWidth; glyphs.edit.contentHeight; glyphs.edit.width;
                // Marks are read a turn after an edit: one may point past the text.
                if (modelData.position + 1 > glyphs.edit.length) return Qt.rect(0, 0, 0, 0);
                const a = glyphs.edit.positionToRectangle(modelData.position);
                const b = glyphs.edit.positionToRectangle(modelData.position + 1);
                return Qt.rect(a.x, a.y, b.y === a.y ? b.x - a.x : 16, a.height);
            }
            readonly property real room: Math.max(1, box.width - 2)
            symbol: modelData.symbol
            pixels: Math.max(1, Math.min(glyphs.pixels, room))
            font.weight: glyphs.weight
            color: Gate.voice.director
            x: box.x + room / 2 - implicitWidth / 2
            // The icon font's glyphs fill their em from the baseline up: the
            // em's middle stands on the middle of the words' capitals.
            y: box.y + words.ascent - glyphs.capHeight / 2 - implicitHeight / 2
            Accessible.ignored: true
        }
    }
}
