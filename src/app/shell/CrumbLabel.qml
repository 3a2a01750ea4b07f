import QtQuick
import Korvessan
import Korvessan.Kit

// The label of the film menu and the cut picker: the text as it stands,
// bold or not, and a small chevron when it opens something.
Item {
    id: crumb
    property string text
    property bool bold: false
    property bool chevron: false
    // The most the label may take; a longer text ends in an ellipsis.
    property real maxWidth: Infinity
    readonly property real chrome: (chevron ? chevronIcon.width + row.spacing : 0) + row.leftPadding + row.rightPadding
    readonly property real naturalWidth: label.implicitWidth + chrome
    implicitWidth: Math.min(naturalWidth, Math.max(maxWidth, chrome + 24))
    implicitHeight: 26
    width: implicitWidth
    height: 26

    Row {
        id: row
        spacing: 4
        leftPadding: 7
        rightPadding: 7
        height: 26

        GateText {
            id: label
            objectName: "crumbText"
            width: Math.min(implicitWidth, crumb.width - crumb.chrome)
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: crumb.text
            font: Gate.uiFont(13, crumb.bold ? Font.DemiBold : Font.Medium)
            color: crumb.bold ? Gate.text.primary : Gate.text.secondary
        }
        KitIcon {
            id: chevronIcon
            anchors.verticalCenter: parent.verticalCenter
            visible: crumb.chevron
            objectName: "crumbChevron"
            symbol: "chevron.down"
            pixels: 8
            font.weight: Font.DemiBold
            color: Gate.text.disabled
        }
    }
}
