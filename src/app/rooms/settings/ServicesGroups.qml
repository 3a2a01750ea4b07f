import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Settings

// The model-routing service's key and the spending limits: the
// "OpenRouter" group with the key row, and the "Spending" group with the
// two limits and the month's meter.
Column {
    id: groups
    objectName: "servicesGroups"
    property bool preview: false
    property var film: null
    property var app: null
    readonly property alias services: servicesModel
    // While the key editor shows, its Cancel is the cancel action: the
    // settings window gives it Escape, whatever holds the keyboard there.
    readonly property bool cancels: servicesModel.editing && visible
    function cancel() { servicesModel.cancel(); }
    width: 520

    ServicesGroupsModel {
        id: servicesModel
        objectName: "servicesModel"
        preview: groups.preview
        film: groups.film
        app: groups.app
        // On screen, its window too: the settings window is hidden on close.
        shown: onScreen.shown
    }
    OnScreen {
        id: onScreen
        item: groups
    }

    SettingsGroup {
        width: parent.width
        label: "OpenRouter"
        note: "Your key is kept in this computer\u2019s keyring, and the editor never sees it. Korvessan makes every request and picks the version for each from what it needs and the film\u2019s speed and quality. Frames of your takes are sent to OpenRouter, so they leave this computer. Slow motion and sharpening happen on this computer and cost nothing."

        Item {
            id: keyRow
            objectName: "keyRow"
            width: parent.width
            height: Math.max(56, keyColumn.implicitHeight + 20)
            Accessible.role: Accessible.Grouping
            Accessible.name: "OpenRouter"

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onPressed: (mouse) => keyMenu.open(Qt.point(mouse.x, mouse.y))
            }
            GateMenu {
                id: keyMenu
                objectName: "keyMenu"
                anchor: keyRow
                entries: [
                    { "title": "Replace Key\u2026", "id": 0 },
                    { "title": "Remove Key", "id": 1, "disabled": !servicesModel.canRemove },
                    { "divider": true },
                    { "title": "Show Credits", "id": 2 }
                ]
                onChosen: index => {
                    if (index === 0) groups.beginEditing();
                    else if (index === 1) servicesModel.remove();
                    else servicesModel.showCredits();
                }
            }
            // Placed by bindings, not a positioner: the editor is where it
            // belongs as soon as it shows.
            Item {
                id: keyColumn
                x: 14
                y: 10
                width: parent.width - 28
                // The row opens and closes with the editor's fade, both ways,
                // so its card never cuts off an editor still being drawn.
                implicitHeight: mainLine.height + (editor.y + editor.implicitHeight - mainLine.height) * editor.opacity
                Item {
                    id: mainLine
                    width: parent.width
                    height: Math.max(28, words.implicitHeight, control.implicitHeight)
                    Rectangle {
                        id: tile
                        anchors.verticalCenter: parent.verticalCenter
                        width: 28
                        height: 28
                        radius: 8
                        color: Gate.surface.raised
                        border.color: Gate.over(Gate.line.subtle, color)
                        border.width: 1
                        Accessible.ignored: true
                        GateText {
                            anchors.centerIn: parent
                            text: "O"
                            textFormat: Text.PlainText
                            font: Gate.uiFont(12, 700)
                            color: Gate.text.secondary
                        }
                    }
                    Column {
                        id: words
                        x: tile.width + 16
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - x - control.implicitWidth - 16
                        spacing: 2
                        // Web-style line heights of 1.26 and 1.21.
                        GateText {
                            objectName: "keyTitle"
                            text: "OpenRouter"
                            font: Gate.uiFont(13, 600)
                            color: Gate.text.primary
                            leading: 13 * 0.26
                        }
                        GateText {
                            objectName: "keySubLabel"
                            width: parent.width
                            text: servicesModel.subLabel
                            wrapMode: Text.WordWrap
                            font: Gate.uiFont(11.5, 400)
                            leading: 11.5 * 0.21
                            color: servicesModel.failing ? Gate.state.alert : Gate.text.tertiary
                        }
                    }
                    Row {
                        id: control
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        // While editing: the service's key page.
                        Item {
                            id: getKey
                            objectName: "getKey"
                            visible: servicesModel.editing
                            width: getKeyRow.implicitWidth
                            height: 28
                            readonly property string help: "Opens " + servicesModel.keyPage
                            Accessible.role: Accessible.Link
                            Accessible.name: "Get a key"
                            Accessible.onPressAction: servicesModel.openKeyPage()
                            // A button: Tab stops on it, Space or Return opens the page.
                            readonly property bool tabStop: visible
                            Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) servicesModel.openKeyPage(); }
                            Keys.onReturnPressed: servicesModel.openKeyPage()
                            Keys.onEnterPressed: servicesModel.openKeyPage()
                            FocusRing { radius: 6 }
                            Row {
                                id: getKeyRow
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 4
                                GateText {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "Get a key"
                                    textFormat: Text.PlainText
                                    font: Gate.uiFont(12, 400)
                                    color: Gate.text.secondary
                                }
                                KitIcon {
                                    objectName: "getKeySymbol"
                                    font.weight: Font.Medium
                                    anchors.verticalCenter: parent.verticalCenter
                                    symbol: "arrow.up.right.square"
                                    pixels: 10
                                    color: Gate.text.tertiary
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: servicesModel.openKeyPage()
                            }
                        }
                        GateSpinner {
                            objectName: "keySpinner"
                            visible: !servicesModel.editing && servicesModel.keyKind === "checking"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        GateText {
                            objectName: "keyRemaining"
                            visible: !servicesModel.editing && servicesModel.keyKind === "ready" && servicesModel.remaining !== ""
                            anchors.verticalCenter: parent.verticalCenter
                            text: servicesModel.remaining
                            textFormat: Text.PlainText
                            font: Gate.font.mono
                            color: Gate.text.tertiary
                        }
                        Chip {
                            objectName: "keyReady"
                            visible: !servicesModel.editing && servicesModel.keyKind === "ready"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Ready"
                            style: "ok"
                        }
                        GateButton {
                            objectName: "addKey"
                            visible: !servicesModel.editing && servicesModel.keyKind === "notSet"
                            text: "Add Key\u2026"
                            icon: "key"
                            onClicked: groups.beginEditing()
                        }
                        GateButton {
                            objectName: "replaceKey"
                            visible: !servicesModel.editing && servicesModel.keyKind === "failing"
                            text: "Replace Key\u2026"
                            onClicked: groups.beginEditing()
                        }
                    }
                }
                // The key editor, past the tile and its gap.
                Column {
                    id: editor
                    objectName: "keyEditor"
                    x: 44
                    y: mainLine.height + 10
                    width: parent.width - x
                    spacing: 6
                    visible: opacity > 0
                    opacity: servicesModel.editing ? 1 : 0
                    MotionBehavior on opacity {}
                    Row {
                        spacing: 8
                        Item {
                            width: editor.width - cancel.width - saveButton.width - 16
                            height: 28
                            GateFieldBackground {
                                anchors.fill: parent
                                focused: keyField.activeFocus
                                error: servicesModel.error !== ""
                            }
                            TextInput {
                                id: keyField
                                objectName: "keyField"
                                x: 10
                                width: parent.width - 20
                                anchors.verticalCenter: parent.verticalCenter
                                echoMode: TextInput.Password
                                clip: true
                                font: Gate.font.body
                                color: Gate.text.primary
                                text: servicesModel.draft
                                onTextEdited: servicesModel.draft = text
                                onAccepted: servicesModel.save()
                                Accessible.role: Accessible.EditableText
                                Accessible.name: "OpenRouter key"
                                Accessible.passwordEdit: true
                            }
                            GateText {
                                objectName: "keyPlaceholder"
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                visible: servicesModel.draft === ""
                                text: "Paste your OpenRouter key"
                                textFormat: Text.PlainText
                                font: Gate.font.body
                                color: Gate.text.disabled
                            }
                        }
                        GateButton {
                            id: cancel
                            objectName: "cancelKey"
                            kind: "ghost"
                            text: "Cancel"
                            onClicked: servicesModel.cancel()
                        }
                        Item {
                            id: saveButton
                            width: saveKey.width
                            height: saveKey.height
                            GateButton {
                                id: saveKey
                                objectName: "saveKey"
                                text: servicesModel.saving ? "" : "Save"
                                enabled: servicesModel.canSave
                                onClicked: servicesModel.save()
                            }
                            GateSpinner {
                                anchors.centerIn: parent
                                visible: servicesModel.saving
                            }
                        }
                    }
                    GateText {
                        objectName: "keyError"
                        visible: servicesModel.error !== ""
                        width: parent.width
                        text: servicesModel.error
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        font: Gate.uiFont(11.5, 400)
                        color: Gate.state.alert
                    }
                }
            }
        }
    }

    SettingsGroup {
        width: parent.width
        label: "Spending"
        note: "Check each version\u2019s terms on OpenRouter before you release a film. Some don\u2019t cover film or TV."

        SettingsRow {
            label: "Ask before spending more than"
            detail: "The editor prices each turnover\u2019s plan first, and asks only when it goes over."
            first: true
            minHeight: 44
            GateSelect {
                objectName: "askAboveSelect"
                options: servicesModel.askAboveOptions
                selection: servicesModel.askAbove
                onChosen: value => servicesModel.chooseAskAbove(value)
            }
        }
        SettingsRow {
            label: "Stop for the month at"
            minHeight: 44
            GateSelect {
                objectName: "stopAtSelect"
                options: servicesModel.stopAtOptions
                selection: servicesModel.stopAt
                onChosen: value => servicesModel.chooseStopAt(value)
            }
        }
        SpendMeterRow {
            services: servicesModel
        }
    }

    function beginEditing() {
        servicesModel.beginEditing();
        keyField.forceActiveFocus();
    }
}
