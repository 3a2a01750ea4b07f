import QtQuick
import Korvessan
import Korvessan.Kit

// A preview film has no rendered movie: the graphic's first word is drawn
// over the still in the band it sits in (742 to 806 of a 1080-line frame).
Item {
    id: preview
    objectName: "graphicPreview"
    property string word: ""
    readonly property real s: height / 1080
    visible: word !== ""
    GateText {
        objectName: "graphicPreviewWord"
        y: 742 * preview.s
        width: preview.width
        height: 64 * preview.s
        text: preview.word
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font: {
            const f = Gate.brandFont(Math.max(1, 64 * preview.s), 100, 700)
            f.letterSpacing = -0.32 * preview.s
            return f
        }
        color: Qt.rgba(1, 1, 1, 0.92)
    }
}
