import QtQuick
import Korvessan
import Korvessan.Kit

// One labelled row of the shot inspector: the label in a 64-point box, then
// its control.
Row {
    id: field
    property string label
    default property alias control: slot.data
    spacing: 10
    GateText {
        anchors.verticalCenter: parent.verticalCenter
        width: 64
        text: field.label
        textFormat: Text.PlainText
        font: Gate.uiFont(12.5, 400)
        color: Gate.text.secondary
    }
    Item {
        id: slot
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
