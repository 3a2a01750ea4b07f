import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Shell

// The bar over the films screen: "Films", one pill for what the editor is
// doing across every film, and the new-film button.
Item {
    id: bar
    property var model                  // FilmsViewModel
    readonly property bool empty: model ? model.empty : true
    readonly property bool sheetOpen: model ? (model.trashing.id || "") !== "" : false

    implicitHeight: 52
    height: 52

    Rectangle {
        objectName: "titlebarGround"
        anchors.fill: parent
        color: bar.empty ? "transparent" : Gate.surface.ground
    }

    // Dragging the bar moves the window; clicks on the title fall through to it.
    TitlebarDragArea {
        objectName: "titlebarDragArea"
        anchors.fill: parent
    }
    WindowButtons { x: 0; y: 0 }

    Row {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.leftMargin: 20
        anchors.rightMargin: 12
        spacing: 10
        layoutDirection: Qt.LeftToRight

        Item { width: 62; height: 1; anchors.verticalCenter: parent.verticalCenter }
        GateText {
            objectName: "titlebarTitle"
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 7
            rightPadding: 7
            textFormat: Text.PlainText
            text: "Films"
            font: Gate.uiFont(13, 600)
            color: Gate.text.primary
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        EditorPill {
            objectName: "filmsPill"
            anchors.verticalCenter: parent.verticalCenter
            pillState: bar.model ? bar.model.pill : ({ "kind": "ready" })
            open: false
            program: bar.model ? bar.model.pillProgram : ""
            // Its help tip.
            readonly property string help: "The editor"
        }
        GateButton {
            objectName: "newFilmButton"
            anchors.verticalCenter: parent.verticalCenter
            kind: bar.model ? bar.model.newFilmKind : "normal"
            size: "regular"
            icon: "plus"
            text: "New film"
            keyHint: "Ctrl+N"
            enabled: !bar.sheetOpen
            onClicked: if (bar.model) bar.model.newFilm()
        }
    }

    Hairline {
        visible: !bar.empty
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
