import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Styles

// The Styles settings: the house style every film follows, the director's
// own styles, and where the styles folder lives.
SettingsPane {
    id: pane
    objectName: "stylesPane"
    readonly property var pages: SettingsValues.settingsPages
    readonly property bool preview: SettingsValues.settingsPreview
    readonly property alias model: styles

    StylesPaneModel {
        id: styles
        preview: pane.preview
        onPreviewChanged: load()
    }
    Component.onCompleted: styles.load()
    // Back from a page: what it wrote, or what changed in the folder meanwhile.
    onVisibleChanged: if (visible) styles.load()

    SettingsGroup {
        objectName: "everyFilm"
        width: parent.width
        label: "Every film"
        SettingsLinkRow {
            objectName: "houseRow"
            first: true
            label: "House style"
            detail: styles.houseDetail
            onOpened: styles.open(pane.pages, "house")
        }
    }

    Column {
        width: parent.width
        spacing: 2
        SettingsGroup {
            objectName: "yourStyles"
            width: parent.width
            label: "Your styles"
            note: "A style is how a kind of video looks, sounds and moves: its rules, its layouts, the moves Korvessan makes for it (punch-ins, pushes) and the parts the editor reuses, like titles, captions, transitions and sounds. Pick one in a film’s brief. Make one with the editor from the brief, or write one here."
            SettingsRow {
                objectName: "noStyles"
                visible: styles.styles.length === 0
                first: true
                minHeight: 44
                label: "No styles yet"
                detail: "Make one with the editor from a film’s brief, or start one here."
                GateButton {
                    objectName: "newStyle"
                    kind: "normal"
                    text: "New Style"
                    onClicked: styles.open(pane.pages, "")
                }
            }
            Repeater {
                model: styles.styles
                SettingsLinkRow {
                    objectName: "styleRow"
                    required property var modelData
                    required property int index
                    first: index === 0
                    label: modelData.name
                    detail: modelData.detail
                    onOpened: styles.open(pane.pages, modelData.id)
                }
            }
        }
        Item {
            visible: styles.styles.length > 0
            width: parent.width
            height: newBelow.height
            GateButton {
                id: newBelow
                objectName: "newStyle"
                anchors.right: parent.right
                kind: "normal"
                text: "New Style"
                onClicked: styles.open(pane.pages, "")
            }
        }
    }

    SettingsGroup {
        objectName: "whereTheyLive"
        width: parent.width
        label: "Where they live"
        SettingsRow {
            first: true
            minHeight: 44
            label: "Styles folder"
            detail: "One folder for each style. Copy one to share it; drop one in to use it."
            Item {
                objectName: "folderPath"
                width: 230
                height: 28
                readonly property string help: styles.folderFull
                GateFieldBackground { anchors.fill: parent; focused: false }
                GateText {
                    objectName: "folderShown"
                    x: 10
                    width: parent.width - 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: styles.folderShown
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font: Gate.uiFont(12, 400)
                    color: Gate.text.primary
                }
            }
            GateButton {
                objectName: "changeFolder"
                kind: "normal"
                text: "Change…"
                onClicked: if (!pane.preview) chooser.open()
            }
            GateButton {
                objectName: "showFolder"
                kind: "normal"
                text: "Show in Files"
                onClicked: styles.revealFolder()
            }
        }
    }

    FilePanel {
        id: chooser
        mode: "openFolder"
        title: "Choose a styles folder"
        acceptLabel: "Use This Folder"
        currentFolder: styles.folderUrl
        onAccepted: styles.choose(selectedFolder)
    }
}
