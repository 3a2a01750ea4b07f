import QtQuick
import Korvessan
import Korvessan.Kit

// A short done status: the icon and the title in the approve colour, kept at
// their own size.
Row {
    id: label
    property string title
    property string icon: "checkmark"
    spacing: 5
    width: implicitWidth
    height: implicitHeight
    baselineOffset: statusText.y + statusText.baselineOffset
    KitIcon {
        anchors.verticalCenter: parent.verticalCenter
        symbol: label.icon
        pixels: 10
        font.weight: Font.DemiBold
        color: Gate.state.approve
    }
    GateText {
        id: statusText
        objectName: "statusText"
        anchors.verticalCenter: parent.verticalCenter
        text: label.title
        textFormat: Text.PlainText
        maximumLineCount: 1
        font: Gate.uiFont(12, Font.Normal)
        color: Gate.state.approve
    }
}
