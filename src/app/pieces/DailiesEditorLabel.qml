import QtQuick
import Korvessan
import Korvessan.Kit

// The short upper-case heading, with the editor's gem, over what the editor says.
Row {
    id: editorLabel
    objectName: "dailiesEditorLabel"
    property string text
    spacing: 8
    GemMark { anchors.verticalCenter: parent.verticalCenter; size: 8 }
    GateText {
        objectName: "editorLabelText"
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: editorLabel.text.toUpperCase()
        font.family: Gate.font.label.family
        font.pointSize: Gate.font.label.pointSize
        font.weight: Gate.font.label.weight
        font.letterSpacing: 0.74
        color: Gate.voice.agent
    }
}
