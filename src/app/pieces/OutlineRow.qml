import QtQuick
import Korvessan
import Korvessan.Kit

// One clickable line of a side outline: an optional icon, the title cut with
// an ellipsis, and a figure at the right that always stays whole.
Item {
    id: row
    property string title
    property string icon: ""
    property string count: ""
    property bool director: false
    property bool on: false
    signal activated
    implicitHeight: 30
    implicitWidth: 200

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: row.activated()
    // A button: Tab stops on it, Space or Return runs it.
    readonly property bool tabStop: true
    Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) row.activated(); }
    Keys.onReturnPressed: row.activated()
    Keys.onEnterPressed: row.activated()
    FocusRing { radius: 10 }

    Rectangle {
        anchors.fill: parent
        visible: row.on
        radius: 7
        color: Gate.surface.raised
        border.width: 1
        border.color: Gate.over(Gate.line.subtle, color)
    }
    KitIcon {
        id: glyph
        symbol: row.icon
        pixels: 11
        width: 14
        color: Gate.text.tertiary
        anchors.left: parent.left
        anchors.leftMargin: 9
        anchors.verticalCenter: parent.verticalCenter
    }
    GateText {
        objectName: "outlineTitle"
        text: row.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: Gate.uiFont(13, 400)
        color: row.on ? Gate.text.primary : Gate.text.secondary
        anchors.left: row.icon !== "" ? glyph.right : parent.left
        anchors.leftMargin: 9
        // The row's 9 before a gap of at least 4, then the row's 9 before
        // the figure, or, with nothing after the gap, the trailing inset.
        anchors.right: figure.visible ? figure.left : parent.right
        anchors.rightMargin: 9 + 4 + 9
        anchors.verticalCenter: parent.verticalCenter
    }
    GateText {
        id: figure
        objectName: "outlineCount"
        visible: row.count !== ""
        text: row.count
        textFormat: Text.PlainText
        font: Gate.uiFont(11, 500, true)
        color: row.director ? Gate.voice.director : Gate.text.disabled
        anchors.right: parent.right
        anchors.rightMargin: 9
        anchors.verticalCenter: parent.verticalCenter
    }
    MouseArea {
        anchors.fill: parent
        onClicked: row.activated()
    }
}
