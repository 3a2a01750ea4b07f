import QtQuick
import Korvessan
import Korvessan.Kit

// A drawing tool's hint on glass: what to do, and that Escape cancels.
Item {
    id: hint
    property string text
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 14
    enabled: false
    GlassBackground { anchors.fill: parent; radius: 8 }
    Row {
        id: row
        x: 10
        y: 7
        spacing: 8
        GateText {
            objectName: "hintText"
            anchors.verticalCenter: parent.verticalCenter
            text: hint.text
            textFormat: Text.PlainText
            font: Gate.font.small
            color: Gate.text.primary
        }
        Kbd {
            anchors.verticalCenter: parent.verticalCenter
            text: "esc"
        }
        GateText {
            anchors.verticalCenter: parent.verticalCenter
            text: "cancels."
            textFormat: Text.PlainText
            font: Gate.font.small
            color: Gate.text.primary
        }
    }
}
