import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Looks
import Korvessan.Pieces

// The "Color" group: where the shared looks folder is, and whether camera
// log footage becomes normal video before any look.
SettingsGroup {
    id: group
    objectName: "footageColorGroup"
    property bool preview: false
    label: "Color"

    FootageColorState { id: colour; preview: group.preview }

    SettingsRow {
        label: "Looks folder"
        first: true
        minHeight: 44
        Item {
            objectName: "looksFolderField"
            width: 260
            height: 28
            readonly property string help: colour.expanded
            GateFieldBackground { anchors.fill: parent }
            Accessible.role: Accessible.StaticText
            Accessible.name: "Looks folder, " + colour.shownPath
            Row {
                x: 10
                width: parent.width - 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                KitIcon {
                    id: folderIcon
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "folder"
                    pixels: 11
                    font.weight: Font.Medium
                    color: Gate.text.tertiary
                }
                GateText {
                    objectName: "looksFolderPath"
                    // The row's 8 after the icon and before the space that ends it.
                    width: parent.width - folderIcon.width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: colour.shownPath
                    textFormat: Text.PlainText
                    font: Gate.uiFont(12, 400)
                    color: Gate.text.primary
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
            }
        }
        GateButton {
            objectName: "changeLooksFolder"
            text: "Change…"
            onClicked: if (!group.preview) folderPanel.open()
        }
        GateButton {
            objectName: "showLooksFolder"
            text: "Show in Files"
            onClicked: colour.reveal()
        }
    }
    SettingsRow {
        label: "Convert log footage automatically"
        detail: "Apple Log, S-Log3, LogC and V-Log become normal video before any look. Camera LUTs live in the Camera folder."
        minHeight: 44
        GateSwitch {
            objectName: "convertLogSwitch"
            on: colour.convertLog
            onToggled: (on) => { colour.convertLog = on }
        }
    }
    FilePanel {
        id: folderPanel
        mode: "openFolder"
        title: "Choose a looks folder"
        acceptLabel: "Use This Folder"
        currentFolder: colour.startFolder
        onAccepted: colour.choose(selectedFolder)
    }
}
