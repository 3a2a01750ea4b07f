import QtQuick
import Korvessan
import Korvessan.Kit

// One latitude of a turnover; the whole card picks it.
Rectangle {
    id: card
    objectName: "latitudeCard"
    property string title
    property string detail
    property bool on: false
    readonly property bool selected: on
    signal picked

    implicitHeight: row.implicitHeight + 22
    radius: 8
    color: on ? Gate.surface.raised : Gate.surface.panel
    border.color: on ? Gate.text.primary : Gate.line.subtle
    border.width: on ? 1.5 : 1
    Accessible.role: Accessible.RadioButton
    Accessible.name: title + ". " + detail
    Accessible.checked: on
    Accessible.onPressAction: card.picked()

    Row {
        id: row
        x: 12
        y: 11
        width: card.width - 24
        spacing: 10
        RadioDot {
            y: 2
            on: card.on
        }
        Column {
            // The dot and the row's 10 before it and after it: a spacer ends the row.
            width: row.width - 15 - 20
            spacing: 3
            GateText {
                objectName: "latitudeTitle"
                width: parent.width
                text: card.title
                font: Gate.uiFont(13, 500)
                color: Gate.text.primary
                lineHeight: 18.85
            }
            GateText {
                objectName: "latitudeDetail"
                width: parent.width
                text: card.detail
                wrapMode: Text.Wrap
                font: Gate.font.small
                color: Gate.text.tertiary
                lineHeight: 16.8
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: card.picked()
    }
}
