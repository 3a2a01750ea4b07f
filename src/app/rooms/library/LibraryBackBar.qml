import QtQuick
import Korvessan
import Korvessan.Kit

// The bar over a page pushed in Settings: back, and the page's title.
Item {
    id: bar
    objectName: "libraryBackBar"
    property string title
    signal back
    height: 44

    GateButton {
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        kind: "ghost"
        size: "small"
        iconOnly: true
        icon: "chevron.left"
        Accessible.name: "Back"
        onClicked: bar.back()
    }
    Text {
        objectName: "libraryBackTitle"
        anchors.centerIn: parent
        visible: bar.title !== ""
        text: bar.title
        textFormat: Text.PlainText
        font: Gate.uiFont(13, 600)
        color: Gate.text.primary
    }
    Hairline {
        anchors.bottom: parent.bottom
    }
}
