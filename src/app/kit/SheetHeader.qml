import QtQuick
import Korvessan.Kit

// A sheet's title block: the title in the brand face, an optional subtitle.
Item {
    id: header
    property string title
    property var subtitle                // a string, or nothing
    readonly property bool hasSubtitle: subtitle !== undefined && subtitle !== null
    property font titleFont: Gate.brandFont(24, 120, 800)
    // The subtitle's web-style spacing (`GateText.leading`); the font's own
    // lines when 0.
    property real subtitleLeading: 0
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
        GateText {
            objectName: "title"
            width: parent.width
            text: header.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: header.titleFont
            Accessible.role: Accessible.Heading
            color: Gate.text.primary
        }
        GateText {
            objectName: "subtitle"
            visible: header.hasSubtitle
            width: parent.width
            text: header.hasSubtitle ? header.subtitle : ""
            wrapMode: Text.Wrap
            font: Gate.font.small
            leading: header.subtitleLeading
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
