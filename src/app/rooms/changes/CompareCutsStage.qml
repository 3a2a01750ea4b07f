import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Changes

// A kept cut against the cut kept before it, both from their start; "Done"
// or Escape ends the comparison.
Item {
    id: compare
    objectName: "compareCutsStage"
    required property var film

    readonly property StageView model: StageView {
        film: compare.film
        mode: "cuts"
    }
    focus: true
    Keys.onEscapePressed: compare.model.done()

    // Each comparison gets a stage of its own, and with it a fresh pair:
    // another subject reloads it, the old one tearing its pair down as it goes.
    Loader {
        id: pairStage
        objectName: "pairStage"
        anchors.fill: parent
        readonly property string identity: compare.model.identity
        property string loadedFor: ""
        onLoaded: loadedFor = identity
        onIdentityChanged: {
            if (!item || identity === loadedFor) return
            active = false
            active = true
        }
        sourceComponent: Component {
            ABStage {
                anchors.fill: parent
                stage: compare.model
                foot: Item {
                    implicitHeight: Math.max(footText.implicitHeight, doneButton.implicitHeight)
                    width: parent ? parent.width : 0
                    GateText {
                        id: footText
                        objectName: "compareFoot"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(0, parent.width - doneButton.width - 12)
                        text: compare.model.footText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Gate.uiFont(13, Font.Normal)
                        color: Gate.text.secondary
                    }
                    GateButton {
                        id: doneButton
                        objectName: "compareDone"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Done"
                        onClicked: compare.model.done()
                    }
                }
            }
        }
    }
}
