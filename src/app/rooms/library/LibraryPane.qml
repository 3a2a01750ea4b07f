import QtQuick
import Korvessan
import QtQuick.Controls
import Korvessan.Kit
import Korvessan.Library
import Korvessan.Pieces

// Settings › Library: the summary row that opens the Library, the techniques,
// and the three folders with their paths, in the settings' own padded column.
// Whatever holds it scrolls it: the live window does, a still does not.
SettingsPane {
    id: pane
    objectName: "libraryPane"
    property var app: null
    property bool preview: false
    // Asks Settings to push the embedded Library.
    signal openLibrary

    LibraryPaneModel {
        id: paneModel
        preview: pane.preview
    }
    // Counted each time the pane comes on screen, back from the Library's
    // page or the window shown again included: what was added meanwhile shows.
    OnScreen {
        item: pane
        onAppeared: paneModel.load()
    }

    SettingsGroup {
        objectName: "libraryGroup"
        width: parent.width
        label: "Library"
        note: "Kept outside any film, for every film. A note names one with @ and the editor brings that film its own copy, so a film keeps playing whatever happens here."
        SettingsLinkRow {
            objectName: "librarySummaryRow"
            width: parent.width
            label: "Library"
            detail: paneModel.summary
            first: true
            onOpened: pane.openLibrary()
        }
    }
    TechniquesGroup {
        width: parent.width
        techniques: paneModel.techniques
        preview: pane.preview
        onReveal: path => paneModel.showFolder(path)
    }
    SettingsGroup {
        objectName: "libraryFoldersGroup"
        width: parent.width
        label: "Where they live"
        Repeater {
            model: paneModel.folders
            SettingsRow {
                required property var modelData
                required property int index
                width: parent ? parent.width : 0
                label: modelData.label
                detail: modelData.detail
                first: index === 0
                minHeight: 56
                Row {
                    spacing: 8
                    Item {
                        property string help: modelData.full
                        width: 230
                        height: 28
                        GateFieldBackground { anchors.fill: parent }
                        GateText {
                            objectName: "libraryFolderPath"
                            x: 10
                            width: parent.width - 20
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.path
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            font: Gate.uiFont(12, 400)
                            color: Gate.text.primary
                        }
                    }
                    GateButton {
                        text: "Show in Files"
                        onClicked: paneModel.showFolder(modelData.full)
                    }
                }
            }
        }
    }
}
