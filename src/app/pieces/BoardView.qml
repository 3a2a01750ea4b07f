import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// A planned shot's storyboard: the sketch at exactly 16:9 in the width it is
// given (the largest board inside when the height is fixed too), framed, with
// the gem of a made shot and a caption once it is wide enough to read.
Item {
    id: board
    property string kind: "empty"
    property string move: ""
    property string label: ""
    implicitHeight: width * 9 / 16

    readonly property real boardWidth: height > 0 ? Math.min(width, height * 16 / 9) : width
    readonly property real boardHeight: boardWidth * 9 / 16

    Accessible.role: Accessible.Graphic
    Accessible.name: sketch.description
    ClearOfGrain.clear: true

    Item {
        id: frame
        anchors.centerIn: parent
        width: board.boardWidth
        height: board.boardHeight
        Accessible.ignored: true

        BoardSketch {
            id: sketch
            anchors.fill: parent
            kind: board.kind
            move: board.move
            cornerRadius: 4
            Accessible.ignored: true
        }
        Rectangle {
            anchors.fill: parent
            radius: 4
            color: "transparent"
            border.width: 1
            border.color: Gate.line.subtle
            Accessible.ignored: true
        }
        GemMark {
            objectName: "boardGem"
            visible: board.kind === "made"
            size: Math.max(frame.width * 0.035, 5)
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: frame.width * 0.06
            anchors.rightMargin: frame.width * 0.06
        }
        GateText {
            objectName: "boardLabel"
            visible: board.label !== "" && frame.width >= 160
            text: board.label.toUpperCase()
            textFormat: Text.PlainText
            // A point size, so the label keeps the board's own proportion
            // rather than a whole pixel's.
            readonly property font base: Gate.uiFont(12, 500, true)
            font.family: base.family
            readonly property real dpi: Screen.logicalPixelDensity > 0 ? Screen.logicalPixelDensity * 25.4 : 96
            font.pointSize: Math.max(1, frame.width * 0.036) * 72 / dpi
            font.weight: Font.Medium
            font.letterSpacing: 0.6
            color: Gate.text.secondary
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: frame.width * 0.035
            anchors.bottomMargin: frame.height * 0.06
            Accessible.ignored: true
        }
    }
}
