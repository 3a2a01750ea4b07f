import QtQuick
import Korvessan.Kit

// A sheet's title block: the title in the brand face, an optional subtitle.
Item {
    id: header
    property string title
    property var subtitle                // a string, or nothing
    readonly property bool hasSubtitle: subtitle !== undefined && subtitle !== null

    width: parent ? parent.width : implicitWidth
    implicitWidth: column.implicitWidth + 44
    implicitHeight: column.implicitHeight + 26

    Column {
        id: column
        x: 22
        y: 20
        width: header.width - 44
        spacing: 6
        Text {
            objectName: "title"
            width: parent.width
            text: header.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.brandFont(24, 120, 800)
            color: Gate.text.primary
        }
        Text {
            objectName: "subtitle"
            visible: header.hasSubtitle
            width: parent.width
            text: header.hasSubtitle ? header.subtitle : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.font.small
            color: Gate.text.tertiary
        }
    }
}
