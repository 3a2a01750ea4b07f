import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// Under the read-back: the length the cut will have against the brief's
// target, and while the read-back waits, the ways forward.
Item {
    id: foot
    objectName: "readBackFoot"
    required property var readBack
    implicitHeight: column.implicitHeight + 27

    Column {
        id: column
        x: 16
        y: 13
        width: foot.width - 32
        spacing: 10
        GateText {
            objectName: "readBackLength"
            width: parent.width
            text: foot.readBack.lengthText
            wrapMode: Text.Wrap
            font: Gate.font.small
            color: foot.readBack.over ? Gate.state.alert : Gate.text.tertiary
            lineHeight: 17.4
        }
        GateText {
            objectName: "readBackHint"
            visible: foot.readBack.showsActions
            width: parent.width
            text: "Nothing is cut until you say so. Click a line to change it."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.font.caption
            color: Gate.text.tertiary
        }
        // "Change a line", a flexible space with the row's 8 on both of its
        // sides, and the start at the row's end: where the two don't fit
        // so, the start stands under the other, whole, at the end still.
        Item {
            id: actions
            visible: foot.readBack.showsActions
            width: parent.width
            readonly property bool oneRow: !startButton.visible
                                           || changeButton.width + 2 * 8 + startButton.width <= width
            height: oneRow ? changeButton.height : changeButton.height + 8 + startButton.height
            GateButton {
                id: changeButton
                objectName: "changeALine"
                kind: "ghost"
                size: "regular"
                icon: "arrowshape.turn.up.left"
                text: "Change a line"
                onClicked: foot.readBack.adjust()
            }
            // The key is the titlebar's main button, which starts the same cutting.
            GateButton {
                id: startButton
                objectName: "startCutting"
                visible: foot.readBack.showsStart
                anchors.right: parent.right
                y: actions.oneRow ? 0 : changeButton.height + 8
                kind: "normal"
                size: "regular"
                text: "Looks right, start cutting"
                keyHint: "Ctrl+↩"
                onClicked: foot.readBack.startCutting()
            }
        }
    }
    HairlineBorder {
        anchors.fill: parent
        topEdge: true
    }
}
