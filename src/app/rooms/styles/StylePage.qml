import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Styles

// The page of one style in the Styles settings. A saved style saves itself
// (the model's wait after the last change, and as the page goes); a new one
// only by "Make Style".
Item {
    id: page
    objectName: "stylePage"
    // A StylePageModel; the page stack owns it.
    property var model
    readonly property var pages: SettingsValues.settingsPages
    property bool confirmingTrash: false
    width: parent ? parent.width : 940
    height: parent ? parent.height : 640

    function make() {
        if (!page.model.make()) return;
        if (page.pages && page.pages.count > 0) page.pages.setTitle(page.model.title);
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: page.model !== null && page.model !== undefined && page.model.isNew && page.model.canMake
        onActivated: page.make()
    }

    SettingsPageLayout {
        id: layout
        anchors.fill: parent
        title: page.model ? page.model.title : ""
        subtitle: page.model ? page.model.subtitle : ""
        footShown: page.model !== null && page.model !== undefined && page.model.isNew

        actions: [
            GateButton {
                objectName: "showInFiles"
                visible: page.model.showsActions
                kind: "ghost"
                size: "small"
                text: "Show in Files"
                onClicked: page.model.showInFiles()
            },
            GateButton {
                objectName: "moveToTrash"
                visible: page.model.showsActions
                kind: "ghostDanger"
                size: "small"
                text: "Move to Trash…"
                onClicked: page.confirmingTrash = true
            }
        ]

        StyleEditor {
            width: parent.width
            model: page.model
            showsParts: !page.model.isNew
        }
        GateText {
            objectName: "styleError"
            visible: page.model.error !== ""
            width: parent.width
            topPadding: 8
            text: page.model.error
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Gate.font.small
            color: Gate.state.alert
        }

        foot: [
            GateButton {
                objectName: "cancel"
                kind: "normal"
                text: "Cancel"
                onClicked: if (page.pages) page.pages.back()
            },
            GateButton {
                objectName: "makeStyle"
                kind: "steel"
                text: "Make Style"
                enabled: page.model.canMake
                onClicked: page.make()
            }
        ]

    }

    // The trash's confirmation, over the page.
    Rectangle {
        objectName: "trashConfirmation"
        visible: page.confirmingTrash
        anchors.fill: parent
        z: 10
        color: "#80000000"
        // The question takes the keys while it stands: Escape answers Cancel,
        // Tab walks its two buttons, and nothing typed reaches the page behind it.
        onVisibleChanged: if (visible) trashCard.forceActiveFocus()
        // Before the settings window's own Escape, which would leave the page.
        Keys.onShortcutOverride: (event) => event.accepted = event.key === Qt.Key_Escape
        Keys.onEscapePressed: page.confirmingTrash = false
        Keys.onPressed: (event) => event.accepted = true
        MouseArea { anchors.fill: parent }
        FocusScope {
            // Tab goes to its first button even from the card itself.
            property bool tabForm: true
            anchors.fill: parent
            Rectangle {
                id: trashCard
                anchors.centerIn: parent
                width: 360
                height: confirmWords.height + 40
                radius: 12
                color: Gate.surface.panel
                border.width: 1
                border.color: Gate.over(Gate.line.strong, color)
                Column {
                    id: confirmWords
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 10
                    GateText {
                        objectName: "trashQuestion"
                        width: parent.width
                        text: page.model.trashQuestion
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font: Gate.uiFont(13, 600)
                        color: Gate.text.primary
                    }
                    GateText {
                        width: parent.width
                        text: "Films that use it keep their own copy."
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font: Gate.font.small
                        color: Gate.text.secondary
                    }
                    Row {
                        anchors.right: parent.right
                        spacing: 8
                        GateButton {
                            objectName: "trashCancel"
                            kind: "normal"
                            text: "Cancel"
                            onClicked: page.confirmingTrash = false
                        }
                        GateButton {
                            objectName: "trashConfirm"
                            kind: "danger"
                            text: "Move to Trash"
                            onClicked: {
                                page.confirmingTrash = false;
                                if (page.model.trash() && page.pages) page.pages.back();
                            }
                        }
                    }
                }
            }
        }
    }
}
