import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Changes

// An answer's options compared side by side: the A/B stage over the two
// versions, and a foot quoting the note with a button per option, "Change
// pick" once one is used, and "Neither, reply".
Item {
    id: options
    objectName: "optionsStage"
    required property var film
    required property string noteID
    property var playback: null
    property bool changing: false

    readonly property StageView model: StageView {
        film: options.film
        mode: "options"
        noteID: options.noteID
    }

    ABStage {
        anchors.fill: parent
        stage: options.model
        playback: options.playback
        foot: Item {
            implicitHeight: Math.max(quote.implicitHeight, buttons.implicitHeight)
            width: parent ? parent.width : 0
            // The quote as two runs.
            Text {
                id: quote
                objectName: "optionsQuote"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - buttons.width - 12)
                textFormat: Text.StyledText
                // Until the kit's runs text lands: the two runs as styled spans.
                text: "<font color=\"" + Gate.text.primary + "\">" + plain(options.model.quoteLead)
                      + "</font><font color=\"" + Gate.text.secondary + "\">" + plain(options.model.quoteRest) + "</font>"
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                lineHeightMode: Text.FixedHeight
                lineHeight: 19
                font: Gate.uiFont(13, Font.Normal)
                function plain(s) {
                    return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                }
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Repeater {
                    model: options.model.picked === "" || options.changing ? options.model.options : []
                    delegate: GateButton {
                        required property var modelData
                        objectName: "useOption" + modelData.label
                        readonly property string help: "Use option " + modelData.label + " (" + modelData.label + ")"
                        text: "Use " + modelData.label
                        Accessible.name: "Use option " + modelData.label + ", " + modelData.summary
                        onClicked: {
                            options.changing = false
                            options.model.chooseOption(modelData.label)
                        }
                        ToolTip.text: help
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                    }
                }
                GateButton {
                    objectName: "changePick"
                    visible: options.model.picked !== "" && !options.changing
                    text: "Change pick"
                    onClicked: options.changing = true
                }
                GateButton {
                    objectName: "neitherReply"
                    readonly property string help: "Reply (Ctrl+R)"
                    kind: "ghost"
                    text: "Neither, reply"
                    onClicked: options.model.reply()
                    ToolTip.text: help
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                }
            }
        }
    }
}
