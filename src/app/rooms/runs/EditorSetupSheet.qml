import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Runs

// "Who’s editing?": one of the agents found on this computer, started and
// watched by Korvessan, or an agent session of the director's own.
Item {
    id: sheet
    objectName: "editorSetupSheet"
    required property var film
    width: 560
    implicitHeight: page.implicitHeight
    height: implicitHeight
    Accessible.role: Accessible.Dialog
    Accessible.name: "Who’s editing?"

    EditorSetupModel {
        id: setup
        film: sheet.film
    }
    readonly property var setupModel: setup
    function dismiss() { setup.dismiss() }

    // Taken down and fading, it takes no key.
    property bool leaving: false
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: !sheet.leaving
        onActivated: setup.ownSession ? setup.done() : setup.confirm()
    }

    Loader {
        id: page
        width: parent.width
        sourceComponent: setup.ownSession ? ownSessionPage : chooser
    }

    Component {
        id: chooser
        Column {
            width: sheet.width
            // Header.
            Column {
                width: parent.width
                leftPadding: 22
                rightPadding: 22
                topPadding: 22
                bottomPadding: 6
                spacing: 8
                GateText {
                    objectName: "setupTitle"
                    text: "Who’s editing?"
                    textFormat: Text.PlainText
                    font: Gate.brandFont(22, 120, 800)
                    color: Gate.text.primary
                    Accessible.role: Accessible.Heading
                }
                // A web-style line: 4.03 points between lines and half of
                // that above and below.
                GateText {
                    objectName: "setupExplanation"
                    width: Math.min(490, sheet.width - 44)
                    text: setup.explanation
                    wrapMode: Text.Wrap
                    font: Gate.font.body
                    color: Gate.text.secondary
                    leading: 4.03
                }
            }
            // Body.
            Column {
                width: parent.width
                leftPadding: 22
                rightPadding: 22
                topPadding: 12
                bottomPadding: 20
                spacing: 14
                Grid {
                    id: grid
                    objectName: "setupCards"
                    columns: 2
                    columnSpacing: 10
                    rowSpacing: 10
                    readonly property real cellWidth: (sheet.width - 44 - 10) / 2
                    Accessible.role: Accessible.List
                    Accessible.name: "Who edits"
                    Repeater {
                        model: setup.cards
                        ProgramCard { width: grid.cellWidth }
                    }
                }
                Item {
                    objectName: "signInStep"
                    visible: setup.signInStep.kind !== ""
                    width: sheet.width - 44
                    height: visible ? Math.max(stepText.height, stepButtons.height) : 0
                    Item {
                        id: stepText
                        objectName: "signInWords"
                        // At least 8 points of space, with the row's 10 either side.
                        width: parent.width - stepButtons.width - 28
                        height: setup.signInStep.kind === "signIn" ? signInBody.height : reasonText.height
                        anchors.verticalCenter: parent.verticalCenter
                        EditorStopBody {
                            id: signInBody
                            visible: setup.signInStep.kind === "signIn"
                            width: parent.width
                            text: visible ? setup.signInStep.text : ""
                            program: setup.signInStep.program || ""
                        }
                        GateText {
                            id: reasonText
                            visible: setup.signInStep.kind === "reason"
                            width: parent.width
                            text: visible ? setup.signInStep.text : ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Gate.font.body
                            color: Gate.text.secondary
                        }
                    }
                    Row {
                        id: stepButtons
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        GateButton {
                            objectName: "checkSignInAgain"
                            kind: "normal"
                            size: "regular"
                            text: "Check again"
                            enabled: !setup.signInStep.checking
                            onClicked: setup.checkAgain()
                        }
                        GateButton {
                            objectName: "openTerminal"
                            visible: setup.signInStep.kind === "signIn"
                            kind: "normal"
                            size: "regular"
                            text: "Open a terminal"
                            icon: "terminal"
                            onClicked: setup.openTerminal()
                        }
                    }
                }
                // The settings card: two settings rows on the kit's card.
                RoundedClip {
                    objectName: "setupSettings"
                    width: sheet.width - 44
                    height: settingsColumn.implicitHeight
                    radius: 10
                    clip: false
                    SystemCardBackground {
                        anchors.fill: parent
                        radius: 10
                        fill: Gate.surface.panel
                    }
                    Column {
                        id: settingsColumn
                        width: parent.width
                        SettingsRow {
                            objectName: "startWorkRow"
                            label: "Start work"
                            first: true
                            minHeight: 48
                            GateSegmented {
                                options: [{ "value": false, "title": "Right away" }, { "value": true, "title": "Ask me first" }]
                                selection: setup.asksFirst
                                onChosen: value => setup.asksFirst = value
                            }
                        }
                        SettingsRow {
                            objectName: "qualityRow"
                            label: "Speed and quality"
                            detail: setup.qualityDetail
                            minHeight: 64
                            StopSlider {
                                width: 250
                                label: "Speed and quality"
                                stops: [{ "value": 0, "name": "Fastest" }, { "value": 1, "name": "Faster" },
                                        { "value": 2, "name": "Balanced" }, { "value": 3, "name": "Best" }]
                                selection: setup.qualityIndex
                                onPicked: value => setup.qualityIndex = value
                            }
                        }
                    }
                }
                SettingsNote {
                    width: sheet.width - 44
                    leftPadding: 2
                    rightPadding: 2
                    text: "Change the speed and quality anytime the editor isn’t working, from the editor button at the top of the window."
                }
            }
            SheetFooter {
                width: parent.width
                leading: [
                    Item {
                        objectName: "ownSessionLink"
                        width: ownRow.width
                        height: 26
                        readonly property bool tabStop: true
                        readonly property real radius: 4
                        Keys.onSpacePressed: setup.ownSession = true
                        Keys.onReturnPressed: setup.ownSession = true
                        Keys.onEnterPressed: setup.ownSession = true
                        Accessible.role: Accessible.Link
                        Accessible.name: "I’ll run my own session instead"
                        FocusRing {}
                        Row {
                            id: ownRow
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            GateText {
                                text: "I’ll run my own session instead"
                                textFormat: Text.PlainText
                                font: Gate.uiFont(12, 400)
                                color: Gate.text.secondary
                            }
                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                symbol: "chevron.right"
                                pixels: 8
                                font.weight: Font.DemiBold
                                color: Gate.text.disabled
                            }
                        }
                        MouseArea { anchors.fill: parent; onClicked: setup.ownSession = true }
                    }
                ]
                trailing: [
                    GateButton {
                        objectName: "setupCancel"
                        kind: "normal"
                        size: "regular"
                        text: "Cancel"
                        onClicked: setup.dismiss()
                    },
                    GateButton {
                        objectName: "setupPrimary"
                        kind: "steel"
                        size: "regular"
                        text: setup.primaryTitle
                        keyHint: "Ctrl+↩"
                        onClicked: setup.confirm()
                    }
                ]
            }
        }
    }

    Component {
        id: ownSessionPage
        Column {
            width: sheet.width
            SheetHeader {
                width: parent.width
                title: "Run your own session"
                subtitle: "Korvessan shows what your editor does, but can’t start, pause or stop it."
            }
            Column {
                width: parent.width
                leftPadding: 22
                rightPadding: 22
                topPadding: 14
                bottomPadding: 14
                spacing: 12
                GateText {
                    objectName: "ownIntro"
                    width: sheet.width - 44
                    text: setup.ownIntro
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Gate.font.body
                    color: Gate.text.secondary
                }
                GateText {
                    objectName: "ownNote"
                    visible: setup.ownNote !== ""
                    width: sheet.width - 44
                    text: setup.ownNote
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Gate.uiFont(11.5, 400)
                    color: Gate.text.tertiary
                }
                Repeater {
                    model: setup.ownCommands
                    CopyableCommand {
                        required property string modelData
                        width: sheet.width - 44
                        text: modelData
                        copier: t => setup.copy(t)
                    }
                }
                GateText {
                    visible: setup.editorRequest !== ""
                    text: "Then paste this into your editor to start:"
                    textFormat: Text.PlainText
                    font: Gate.uiFont(11.5, 400)
                    color: Gate.text.tertiary
                }
                CopyableCommand {
                    visible: setup.editorRequest !== ""
                    width: sheet.width - 44
                    text: setup.editorRequest
                    copyLabel: "Copy request for your editor"
                    copier: t => setup.copy(t)
                }
            }
            SheetFooter {
                width: parent.width
                leading: [
                    Item {
                        objectName: "backToChooser"
                        width: backRow.width
                        height: 26
                        readonly property bool tabStop: true
                        readonly property real radius: 4
                        Keys.onSpacePressed: setup.ownSession = false
                        Keys.onReturnPressed: setup.ownSession = false
                        Keys.onEnterPressed: setup.ownSession = false
                        Accessible.role: Accessible.Link
                        Accessible.name: "Who’s editing?"
                        FocusRing {}
                        Row {
                            id: backRow
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                symbol: "chevron.left"
                                pixels: 8
                                font.weight: Font.DemiBold
                                color: Gate.text.secondary
                            }
                            GateText {
                                text: "Who’s editing?"
                                textFormat: Text.PlainText
                                font: Gate.uiFont(12, 400)
                                color: Gate.text.secondary
                            }
                        }
                        MouseArea { anchors.fill: parent; onClicked: setup.ownSession = false }
                    }
                ]
                trailing: [
                    GateButton {
                        objectName: "ownDone"
                        kind: "steel"
                        size: "regular"
                        text: "Done"
                        keyHint: "Ctrl+↩"
                        onClicked: setup.done()
                    }
                ]
            }
        }
    }

    component ProgramCard: Rectangle {
        id: card
        required property var modelData
        objectName: "card-" + modelData.program
        height: cardColumn.implicitHeight + 28
        radius: 10
        color: modelData.selected ? Gate.surface.hover : Gate.surface.raised
        border.width: modelData.selected ? 1.5 : 1
        border.color: Gate.over(modelData.selected ? Gate.text.primary : Gate.line.subtle, color)
        Accessible.role: Accessible.Button
        Accessible.name: modelData.name
        Accessible.selectable: true
        Accessible.selected: modelData.selected
        // An installed program's card is a stop of the sheet's tab order;
        // Space or Return picks it.
        readonly property bool tabStop: modelData.installed
        Keys.onSpacePressed: setup.pick(card.modelData.program)
        Keys.onReturnPressed: setup.pick(card.modelData.program)
        Keys.onEnterPressed: setup.pick(card.modelData.program)
        FocusRing {}

        Column {
            id: cardColumn
            x: 14
            y: 14
            width: card.width - 28
            spacing: 7
            Row {
                spacing: 8
                AgentIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    program: card.modelData.program
                    size: 20
                }
                GateText {
                    text: card.modelData.name
                    textFormat: Text.PlainText
                    font: Gate.uiFont(13, 600)
                    color: Gate.text.primary
                }
            }
            Row {
                visible: card.modelData.installed
                spacing: 7
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: card.modelData.alertDot ? Gate.state.alert : Gate.state.approve
                }
                GateText {
                    objectName: "cardStatus"
                    text: card.modelData.installed ? card.modelData.status : ""
                    textFormat: Text.PlainText
                    font: Gate.uiFont(12, 400)
                    color: Gate.text.secondary
                }
                GateSpinner { visible: !!card.modelData.checking; anchors.verticalCenter: parent.verticalCenter }
            }
            GateText {
                objectName: "cardNotInstalled"
                visible: !card.modelData.installed
                text: "Not installed"
                textFormat: Text.PlainText
                font: Gate.uiFont(12, 400)
                color: Gate.text.tertiary
            }
            Item {
                visible: !card.modelData.installed
                width: parent.width
                height: visible ? 29 : 0
                CopyableCommand {
                    x: -8
                    y: 3
                    width: parent.width + 16
                    text: card.modelData.installCommand || ""
                    copier: t => setup.copy(t)
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            z: -1
            onClicked: setup.pick(card.modelData.program)
        }
    }
}
