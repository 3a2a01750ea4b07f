import QtQuick
import Korvessan
import Korvessan.Kit

// The small icon-and-title label of the notes', changes' and finish views'
// buttons: the icon at `size`, semibold, then the title.
Row {
    id: label
    property string title
    property string icon
    property real size: 10
    property color ink: Gate.text.primary
    property font font: Gate.uiFont(12, Font.Medium)
    spacing: 4
    KitIcon {
        anchors.verticalCenter: parent.verticalCenter
        symbol: label.icon
        pixels: label.size
        font.weight: Font.DemiBold
        color: label.ink
    }
    GateText {
        anchors.verticalCenter: parent.verticalCenter
        text: label.title
        textFormat: Text.PlainText
        font: label.font
        color: label.ink
    }
}
