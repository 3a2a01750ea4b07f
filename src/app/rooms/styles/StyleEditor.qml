import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Styles

// The one editing surface of a style's words: its name and sentence (the
// house style's note in their place), its rules by area, a row to add one,
// and, for a saved style, everything else it holds. The page or sheet that
// owns the draft saves it.
Column {
    id: editor
    objectName: "styleEditor"
    // A StylePageModel.
    property var model
    property bool showsParts: false
    function focusName() { nameInput.forceActiveFocus(); }
    width: parent ? parent.width : 580
    spacing: 0

    Item {
        visible: editor.model.isHouse
        width: parent.width
        height: houseNote.height + 10
        SettingsNote {
            id: houseNote
            objectName: "houseNote"
            y: 6
            width: parent.width
            text: "Every film follows these, under whatever style it’s cut in. Where a film’s style says otherwise, the style wins; your notes and the brief win over both."
        }
    }
    SettingsGroup {
        objectName: "aboutGroup"
        visible: !editor.model.isHouse
        width: parent.width
        label: "About"
        SettingsRow {
            first: true
            minHeight: 44
            label: "Name"
            Item {
                width: 360
                height: 28
                GateFieldBackground { anchors.fill: parent }
                GateText {
                    objectName: "namePlaceholder"
                    visible: nameInput.text === ""
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Desk Talk"
                    textFormat: Text.PlainText
                    font: Gate.font.body
                    color: Gate.text.disabled
                    Accessible.ignored: true
                }
                TextInput {
                    id: nameInput
                    objectName: "nameField"
                    x: 10
                    width: parent.width - 20
                    anchors.verticalCenter: parent.verticalCenter
                    clip: true
                    text: editor.model.name
                    font: Gate.font.body
                    color: Gate.text.primary
                    selectionColor: Gate.surface.hover
                    onTextEdited: editor.model.name = text
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Name"
                }
            }
        }
        SettingsRow {
            minHeight: 44
            label: "In a sentence"
            detail: "Shown in the brief beside its name."
            Item {
                width: 360
                // It grows down from one line to four, then scrolls.
                height: Math.max(28, Math.min(summaryInput.implicitHeight, summaryLine.height * 4) + 12)
                FontMetrics {
                    id: summaryLine
                    font: summaryInput.font
                }
                GateFieldBackground { anchors.fill: parent }
                GateText {
                    objectName: "summaryPlaceholder"
                    visible: summaryInput.text === ""
                    x: 10
                    y: 6
                    width: parent.width - 20
                    text: "Quick explainers: 3-second shots, punch-ins, bold captions."
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Gate.font.body
                    color: Gate.text.disabled
                    Accessible.ignored: true
                }
                TextEdit {
                    id: summaryInput
                    objectName: "summaryField"
                    x: 10
                    y: 6
                    width: parent.width - 20
                    height: parent.height - 12
                    clip: true
                    text: editor.model.summary
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font: Gate.font.body
                    color: Gate.text.primary
                    selectionColor: Gate.surface.hover
                    onTextChanged: if (activeFocus) editor.model.summary = text
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "In a sentence"
                }
            }
        }
    }

    Item { width: 1; height: 18 }
    GateText {
        objectName: "rulesTitle"
        text: "Rules"
        textFormat: Text.PlainText
        font: Gate.font.title
        color: Gate.text.primary
        Accessible.role: Accessible.Heading
    }
    Item { width: 1; height: 3 }
    SettingsNote {
        width: parent.width
        text: "One sentence each, in your words. Numbers help: “Music 25 dB under my voice.”"
    }
    Item { width: 1; height: 14 }
    Column {
        width: parent.width
        spacing: 18
        Repeater {
            model: editor.model.groups
            SettingsGroup {
                id: group
                objectName: "ruleGroup"
                required property var modelData
                width: parent.width
                label: modelData.label
                Repeater {
                    model: group.modelData.rules
                    StyleRuleRow {
                        required property var modelData
                        rule: modelData
                        areaLabel: group.modelData.label
                        first: modelData.first
                        onEdited: text => editor.model.setRuleText(modelData.id, text)
                        onRemove: editor.model.removeRule(modelData.id)
                    }
                }
            }
        }
        SettingsGroup {
            objectName: "addingGroup"
            width: parent.width
            label: editor.model.addTitle
            Item {
                width: parent.width
                height: adding.height + 20
                Row {
                    id: adding
                    x: 14
                    y: 10
                    width: parent.width - 28
                    spacing: 8
                    GateSelect {
                        id: areaPicker
                        objectName: "pendingArea"
                        anchors.verticalCenter: parent.verticalCenter
                        options: editor.model.areas
                        selection: editor.model.pendingArea
                        onChosen: value => editor.model.pendingArea = value
                    }
                    Item {
                        anchors.verticalCenter: parent.verticalCenter
                        width: adding.width - areaPicker.width - addButton.width - 16
                        height: 28
                        GateFieldBackground { anchors.fill: parent }
                        GateText {
                            visible: pendingInput.text === ""
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Text never covers my face."
                            textFormat: Text.PlainText
                            font: Gate.font.body
                            color: Gate.text.disabled
                            Accessible.ignored: true
                        }
                        TextInput {
                            id: pendingInput
                            objectName: "pendingField"
                            x: 10
                            width: parent.width - 20
                            anchors.verticalCenter: parent.verticalCenter
                            clip: true
                            text: editor.model.pending
                            font: Gate.font.body
                            color: Gate.text.primary
                            selectionColor: Gate.surface.hover
                            onTextEdited: editor.model.pending = text
                            onAccepted: editor.model.addPending()
                            Accessible.role: Accessible.EditableText
                            Accessible.name: "New rule"
                        }
                    }
                    GateButton {
                        id: addButton
                        objectName: "addRule"
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "normal"
                        text: "Add"
                        enabled: editor.model.canAdd
                        onClicked: editor.model.addPending()
                    }
                }
            }
        }
    }

    Loader {
        objectName: "partsHost"
        active: editor.showsParts && editor.model.showsParts
        visible: active
        width: parent.width
        sourceComponent: Column {
            width: editor.width
            Item { width: 1; height: 22 }
            StyleParts { width: parent.width; parts: editor.model.parts }
        }
    }
}
