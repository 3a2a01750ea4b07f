import QtQuick
import Korvessan
import Korvessan.Kit

// An editor's question the director answered, with the answer's line.
Column {
    id: answered
    property string text: ""
    property string answer: ""
    spacing: 6
    Row {
        width: answered.width
        spacing: 9
        GemMark { id: gem; size: 7; solid: true; y: 4 }
        GateText {
            objectName: "answeredQuestion"
            width: Math.max(0, answered.width - gem.width - parent.spacing)
            text: answered.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.uiFont(12.5, 400)
            color: Gate.text.secondary
        }
    }
    GateText {
        objectName: "answerLine"
        width: answered.width
        text: answered.answer
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Gate.uiFont(12.5, 400)
        color: Gate.text.primary
    }
}
