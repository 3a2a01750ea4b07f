import QtQuick
import Korvessan.Kit

// A titled settings card: the label above, the rows stacked in a rounded
// card, and the note, when given, under it.
Column {
    id: group
    property string label
    property string note
    default property alias rows: card.data
    width: 520
    spacing: 6

    Text {
        objectName: "groupLabel"
        text: group.label
        textFormat: Text.PlainText
        font: Gate.uiFont(12, 600)
        color: Gate.text.secondary
    }
    Rectangle {
        width: parent.width
        height: card.implicitHeight
        radius: 10
        color: Gate.surface.panel
        Column {
            id: card
            width: parent.width
        }
    }
    SettingsNote {
        visible: group.note !== ""
        width: parent.width
        text: group.note
    }
}
