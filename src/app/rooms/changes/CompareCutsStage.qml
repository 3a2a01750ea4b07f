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
    property var playback: null

    readonly property StageView model: StageView {
        film: compare.film
        mode: "cuts"
    }
    focus: true
    Keys.onEscapePressed: compare.model.done()

    ABStage {
        anchors.fill: parent
        stage: compare.model
        playback: compare.playback
        foot: Item {
            implicitHeight: Math.max(footText.implicitHeight, doneButton.implicitHeight)
            width: parent ? parent.width : 0
            Text {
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
