import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// A settings page's bar: the way back to the page under it, the title, an
// optional subtitle and the page's actions at the trailing end.
Item {
    id: bar
    objectName: "settingsBackBar"
    property string title
    property string subtitle
    property alias actions: actionRow.data
    readonly property var pages: SettingsValues.settingsPages
    width: parent ? parent.width : 940
    implicitHeight: words.implicitHeight + 36

    Rectangle { anchors.fill: parent; color: Gate.surface.ground }
    Column {
        id: words
        x: 28
        y: 16
        width: parent.width - 56 - actionRow.width - 16
        spacing: 6
        GateButton {
            objectName: "settingsBack"
            kind: "ghost"
            size: "small"
            icon: "chevron.left"
            text: bar.pages ? bar.pages.backTitle : ""
            visible: bar.pages !== null && bar.pages.count > 0
            Accessible.name: "Back"
            onClicked: bar.pages.back()
        }
        Text {
            objectName: "pageTitle"
            width: parent.width
            text: bar.title
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Gate.font.title
            color: Gate.text.primary
            Accessible.role: Accessible.Heading
        }
        Text {
            objectName: "pageSubtitle"
            visible: bar.subtitle !== ""
            width: parent.width
            text: bar.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Gate.font.small
            color: Gate.text.tertiary
        }
    }
    Row {
        id: actionRow
        objectName: "pageActions"
        anchors.right: parent.right
        anchors.rightMargin: 28
        y: words.y + words.height - height
        spacing: 8
    }
    Hairline { anchors.bottom: parent.bottom; width: parent.width }
}
