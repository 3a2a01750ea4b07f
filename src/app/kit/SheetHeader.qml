import QtQuick
import Korvessan.Kit

// A sheet's title block: the title in the brand face, an optional subtitle.
Item {
    id: header
    property string title
    property var subtitle                // a string, or nothing
    readonly property bool hasSubtitle: subtitle !== undefined && subtitle !== null
    property font titleFont: Gate.brandFont(24, 120, 800)
    // Half the leading its line height adds: Qt puts each line's leading
    // under it, so this much moves above the first line and none stays
    // under the last, and the lines stand as CSS sets them.
    property real subtitlePadding: 0
    // Views under the subtitle, in the same column.
    property alias extra: extraColumn.data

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
            font: header.titleFont
            Accessible.role: Accessible.Heading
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
            lineHeightMode: Text.FixedHeight
            lineHeight: 12 * 1.45
            topPadding: header.subtitlePadding
            bottomPadding: -header.subtitlePadding
            color: Gate.text.tertiary
        }
        Column {
            id: extraColumn
            objectName: "extra"
            visible: children.length > 0
            width: parent.width
        }
    }
}
