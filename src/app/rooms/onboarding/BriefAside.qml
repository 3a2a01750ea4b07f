import QtQuick
import Korvessan
import Korvessan.Kit

// Beside the brief step: how the editor uses what is written here.
Rectangle {
    id: aside
    objectName: "briefAside"
    color: Gate.surface.sunken
    HairlineBorder { anchors.fill: parent; leadingEdge: true; color: Gate.line.subtle }

    Column {
        x: 28
        y: 40
        width: parent.width - 56
        spacing: 20
        DailiesEditorLabel { text: "How the editor uses this" }
        GateText {
            width: parent.width
            text: "Your brief is the first thing it reads, and the last thing it checks."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.brandFont(14, 112, 700)
            color: Gate.text.primary
        }
        Column {
            width: parent.width
            spacing: 14
            DailiesSayLine {
                width: parent.width
                color: Gate.text.primary
                text: "It picks takes for the assembly with this feeling in mind."
                detail: "Suggestions in Dailies say which part of the brief they serve."
            }
            DailiesSayLine {
                width: parent.width
                color: Gate.text.primary
                text: "When a note seems to fight the brief, it asks you before cutting."
                detail: "“Note 6 shortens the scene you asked to keep quiet. Still do it?”"
            }
            DailiesSayLine {
                width: parent.width
                color: Gate.text.primary
                text: "Must-keeps are never cut, by anyone but you."
            }
        }
        Hairline { width: parent.width }
        GateText {
            objectName: "briefFootnote"
            width: parent.width
            text: "You can change the brief any time from Film › Brief (Ctrl+B). Changes apply from the next cut."
            wrapMode: Text.Wrap
            lineSpacing: 3
            font: Gate.font.small
            color: Gate.text.tertiary
        }
    }
}
