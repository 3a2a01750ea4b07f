import QtQuick
import Korvessan.Kit

// A short readout on glass, laid over a picture; the text as it stands.
Item {
    id: tag
    property string text
    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 12
    GlassBackground { anchors.fill: parent; radius: 6 }
    GateText {
        id: label
        objectName: "text"
        x: 8
        y: 6
        text: tag.text
        textFormat: Text.PlainText
        font: Gate.font.timecodeSmall
        color: Gate.text.primary
    }
}
