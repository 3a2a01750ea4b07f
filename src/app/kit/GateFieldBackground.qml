import QtQuick
import Korvessan.Kit

// The sunken field behind every text input, its border telling focus and error.
Item {
    id: field
    property bool focused: false
    property bool error: false
    Rectangle {
        objectName: "halo"
        anchors.fill: parent
        anchors.margins: -3
        radius: 11
        color: field.error ? Gate.state.alertWash : Qt.rgba(1, 1, 1, 0.08)
        opacity: field.focused || field.error ? 1 : 0
    }
    Rectangle {
        objectName: "field"
        anchors.fill: parent
        radius: 8
        color: Gate.surface.sunken
        border.width: 1
        border.color: field.error ? Gate.state.alert : field.focused ? Gate.text.secondary : Gate.over(Gate.line.strong, color)
    }
}
