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
    property bool changing: false

    readonly property StageView model: StageView {
        film: options.film
        mode: "options"
        noteID: options.noteID
    }

    // Each comparison gets a stage of its own, and with it a fresh pair:
    // another subject reloads it, the old one tearing its pair down as it goes.
    Loader {
        id: pairStage
        objectName: "pairStage"
        anchors.fill: parent
        readonly property string identity: options.model.identity
        property string loadedFor: ""
        onLoaded: loadedFor = identity
        onIdentityChanged: {
            if (!item || identity === loadedFor) return
            options.changing = false
            active = false
            active = true
        }
        sourceComponent: Component {
            ABStage {
                anchors.fill: parent
                stage: options.model
                foot: Item {
                    implicitHeight: Math.max(quote.implicitHeight, buttons.implicitHeight)
                    width: parent ? parent.width : 0
                    // The quote as two runs of plain words: the note's text is the
                    // director's, never markup. At most two lines.
                    RunsText {
                        id: quote
                        objectName: "optionsQuote"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(0, parent.width - buttons.width - 12)
                        lineSpacing: 3
                        lineCap: 2
                        font: Gate.uiFont(13, Font.Normal)
                        runs: [{ "text": options.model.quoteLead, "color": Gate.text.primary, "font": Gate.uiFont(13, Font.Medium) },
                               { "text": options.model.quoteRest, "color": Gate.text.secondary }]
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
                        }
                    }
                }
            }
        }
    }
}
