import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Finish

// One delivered file: a thumbnail, its name and what it is with its size,
// Show; dragged, it carries the file; its context menu shows, opens or
// copies the path.
Item {
    id: row
    objectName: "fileRow-" + file.index
    required property var finish
    required property var file
    height: 36 + 20
    Accessible.role: Accessible.ListItem
    Accessible.name: file.name + ", " + file.sub

    Hairline { visible: row.file.index > 0; color: Gate.line.subtle }

    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.CopyAction
    Drag.mimeData: ({ "text/uri-list": row.file.url })
    Drag.active: dragArea.drag.active

    MouseArea {
        id: dragArea
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        drag.target: dragProxy
        onPressed: (mouse) => { if (mouse.button === Qt.RightButton) contextMenu.open(Qt.point(mouse.x, mouse.y)) }
    }
    Item { id: dragProxy }

    Thumbnail {
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        cornerRadius: 7
        art: row.file.art
        path: row.file.thumbnail
        Rectangle {
            anchors.fill: parent
            radius: 7
            color: "transparent"
            border.width: 1
            border.color: Gate.line.subtle
        }
    }
    Column {
        x: 18 + 36 + 12
        anchors.verticalCenter: parent.verticalCenter
        // At least 8 of space before Show, the row's 12 on either side of it.
        width: parent.width - x - 12 - 8 - 12 - showButton.width - 18
        spacing: 1
        GateText {
            objectName: "fileName"
            width: parent.width
            text: row.file.name
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font: Gate.font.body
            color: Gate.text.primary
        }
        GateText {
            objectName: "fileSub"
            width: parent.width
            text: row.file.sub
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Gate.uiFont(12, 400, true)
            color: Gate.text.tertiary
        }
    }
    GateButton {
        id: showButton
        objectName: "show"
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        kind: "ghost"
        size: "small"
        icon: "folder"
        // A small icon label: the symbol at 10, semibold.
        iconPixels: 10
        iconWeight: Font.DemiBold
        text: "Show"
        enabled: row.file.exists
        onClicked: row.finish.reveal(row.file.path)
        help: "Show in Files"
    }
    GateMenu {
        id: contextMenu
        anchor: row
        entries: [{ "title": "Show in Files" }, { "title": "Open" }, { "title": "Copy Path" }]
        onChosen: (index) => index === 0 ? row.finish.reveal(row.file.path)
                           : index === 1 ? row.finish.open(row.file.path) : row.finish.copyPath(row.file.path)
    }
}
