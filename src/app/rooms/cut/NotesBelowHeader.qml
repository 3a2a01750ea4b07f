import QtQuick
import Korvessan
import Korvessan.Kit

// The head of the director's own notes under the answered section.
Item {
    id: header
    objectName: "notesBelowHeader"
    property string title
    implicitHeight: 34
    implicitWidth: 380
    Accessible.role: Accessible.Heading
    Accessible.name: title
    Row {
        id: line
        x: 16
        width: parent.width - 32
        height: parent.height
        spacing: 8
        PinMark {
            id: pin
            anchors.verticalCenter: parent.verticalCenter
            size: 8
            color: Gate.voice.director
        }
        GateText {
            objectName: "notesBelowTitle"
            anchors.verticalCenter: parent.verticalCenter
            // A long cut name ends in an ellipsis inside the inset, the row's 8
            // before the space that ends the row.
            width: Math.max(0, Math.min(implicitWidth, line.width - pin.width - 2 * line.spacing))
            elide: Text.ElideRight
            text: header.title
            textFormat: Text.PlainText
            font: Gate.uiFont(11.5, Font.DemiBold)
            color: Gate.text.secondary
        }
    }
    HairlineBorder {
        anchors.fill: parent
        bottomEdge: true
    }
}
