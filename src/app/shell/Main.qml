import QtQuick
import QtQuick.Window

Window {
    id: window
    required property var app
    title: "Korvessan"
    width: 1440
    height: 900
    visible: true

    Text {
        objectName: "filmLine"
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: window.app.filmTitle
    }
}
