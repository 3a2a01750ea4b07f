import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.System

// How to connect an agent of the director's own: one sentence, the MCP
// configuration to add, and buttons that copy it, the Claude Code command
// and, with a film open, the request to paste into the agent.
Item {
    id: page
    objectName: "connectEditorPage"
    property var film: null
    signal back()
    width: 360
    height: column.implicitHeight + 32

    ConnectEditorModel { id: connect; film: page.film }

    component CopyButton: GateButton {
        required property string title
        objectName: "copy-" + title
        kind: "normal"
        size: "small"
        text: connect.copied === title ? "Copied" : title
        icon: connect.copied === title ? "checkmark" : ""
        onClicked: connect.copy(title)
    }

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        Row {
            spacing: 6
            GateButton {
                id: backButton
                objectName: "connectBack"
                anchors.verticalCenter: parent.verticalCenter
                kind: "ghost"
                size: "small"
                iconOnly: true
                icon: "chevron.left"
                onClicked: page.back()
                help: "Back"
                // The chevron alone: its name is spoken, not drawn.
                Accessible.role: Accessible.Button
                Accessible.name: "Back"
            }
            GateText {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: "Connect an editor"
                font: Gate.brandFont(14, 112, 700)
                color: Gate.text.primary
            }
        }

        // Web-style lines of 1.45 times 12.
        GateText {
            objectName: "connectExplanation"
            width: parent.width
            text: "Your editor is an agent like Claude Code or Codex. Add Korvessan to it as an MCP server, then ask it to open this film."
            font: Gate.font.small
            color: Gate.text.secondary
            wrapMode: Text.Wrap
            leading: 12 * (1.45 - 1.19)
        }

        SystemCardBackground {
            objectName: "mcpConfigBox"
            width: parent.width
            height: config.implicitHeight + 20
            radius: 8
            fill: Gate.surface.sunken
            // Sideways, with no indicator: at rest one would lie over the
            // configuration's last line. The 10 round the text scroll with it,
            // so its lines pass on to the box's edges.
            Flickable {
                objectName: "mcpConfigScroll"
                anchors.fill: parent
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: config.implicitWidth + 20
                contentHeight: config.implicitHeight + 20
                flickableDirection: Flickable.HorizontalFlick
                TextEdit {
                    id: config
                    objectName: "mcpConfig"
                    x: 10
                    y: 10
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.NoWrap
                    text: connect.mcpConfig
                    font: Gate.uiFont(11, 400, true)
                    color: Gate.text.secondary
                    selectionColor: Gate.voice.agent
                    // On the face's own line at 11, a point under Qt's.
                    topPadding: configLines.above
                    bottomPadding: configLines.below
                    TextLines {
                        id: configLines
                        textDocument: config.textDocument
                    }
                }
            }
        }

        GateText {
            objectName: "notBundledNote"
            visible: !connect.bundled
            width: parent.width
            textFormat: Text.PlainText
            text: connect.notBundledNote
            font: Gate.uiFont(11.5, 400)
            color: Gate.text.tertiary
            wrapMode: Text.Wrap
        }

        Row {
            spacing: 8
            CopyButton { title: "Copy configuration" }
            CopyButton { title: "Copy Claude Code command" }
        }

        Column {
            visible: connect.offersRequest
            width: parent.width
            spacing: 12
            Item {
                width: parent.width
                height: 5
                SystemHairline { y: 2 }
            }
            GateText {
                textFormat: Text.PlainText
                text: "Then paste this into your editor to start:"
                font: Gate.uiFont(11.5, 400)
                color: Gate.text.tertiary
            }
            CopyButton { title: "Copy request for your editor" }
        }
    }
}
