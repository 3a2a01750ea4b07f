import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Runs

// "Who edits": which agent program edits, what the check found of it, and
// whether the editor starts work at once or asks first: a settings group
// like the pane's others, its caption in capitals over the card.
SettingsGroup {
    id: group
    objectName: "editorWhoEditsGroup"
    property var film: null
    property bool preview: false
    label: "Who edits"

    WhoEditsModel {
        id: who
        film: group.film
        preview: group.preview
    }
    Component.onCompleted: who.shown()

    Item {
        objectName: "runsOnRow"
        width: parent.width
        height: Math.max(44, runsOnWords.height + 20)
        Column {
            id: runsOnWords
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 28 - select.width - 16
            spacing: 2
            // Web-style line heights of 1.26 and 1.21.
            GateText {
                objectName: "runsOnTitle"
                text: "Editor runs on"
                font: Gate.font.body
                color: Gate.text.primary
                leading: 13 * 0.26
            }
            // Its parts centred on one another, 8 apart.
            Row {
                id: statusRow
                spacing: 8
                width: parent.width
                GateText {
                    id: statusText
                    objectName: "whoEditsStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    readonly property bool connects: who.status.kind === "ownSession"
                    // The words wrap beside what follows them in the row,
                    // never under the picker at the row's end.
                    width: Math.min(implicitWidth, parent.width
                                    - (checkButton.visible ? checkButton.width + 8 : 0))
                    // Your own session's line ends in "How to connect", in
                    // the lighter ink, wrapping with it as one text. The
                    // line is the program's own; it is escaped all the same.
                    textFormat: connects ? Text.StyledText : Text.PlainText
                    text: connects ? who.status.text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                                     + "<font color=\"" + Gate.text.secondary + "\">How to connect</font>"
                                   : who.status.text
                    wrapMode: Text.Wrap
                    font: Gate.uiFont(11.5, 400)
                    // Every line but "Not installed" stands on the 1.21 line.
                    leading: who.status.kind === "notInstalled" ? 0 : 11.5 * 0.21
                    color: who.status.alert ? Gate.state.alert : Gate.text.tertiary
                    readonly property string help: who.status.tooltip
                }
                GateSpinner {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: who.status.spinner
                }
                GateButton {
                    id: checkButton
                    anchors.verticalCenter: parent.verticalCenter
                    visible: who.status.kind === "found" && who.status.checkAgain
                    kind: "ghost"
                    size: "small"
                    text: "Check again"
                    onClicked: who.checkAgain()
                }
                GateButton {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: who.status.kind === "notInstalled"
                    kind: "ghost"
                    size: "small"
                    text: "Copy install command"
                    onClicked: who.copyInstallCommand()
                }
            }
        }
        // Your own session's line with its "How to connect": a click
        // anywhere on the text asks for the alert.
        MouseArea {
            objectName: "howToConnect"
            visible: statusText.connects
            x: runsOnWords.x + statusRow.x + statusText.x
            y: runsOnWords.y + statusRow.y + statusText.y
            width: statusText.width
            height: statusText.height
            onClicked: who.howToConnect()
            Accessible.role: Accessible.Link
            Accessible.name: "How to connect"
            Accessible.onPressAction: who.howToConnect()
        }
        GateSelect {
            id: select
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            options: who.choices
            selection: who.runsOn
            onChosen: value => who.choose(value)
            Accessible.name: "Editor runs on"
        }
    }
    SettingsRow {
        objectName: "startWorkRow"
        label: "Start work"
        detail: "When notes are turned over or footage arrives."
        enabled: who.runsOn !== "yourOwn"
        GateSelect {
            options: [{ "value": false, "title": "Right away" }, { "value": true, "title": "Ask me first" }]
            selection: who.asksFirst
            onChosen: value => who.asksFirst = value
        }
    }
}
