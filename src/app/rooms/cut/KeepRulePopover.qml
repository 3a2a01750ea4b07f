import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// Keeping an answer's suggested rule: its words, editable, and the style it
// goes into, the house's or the film's own. Escape or "Cancel" leaves it.
FocusScope {
    id: keeper
    objectName: "keepRuleBody"
    required property SheetAnswersModel answers
    required property string noteID
    property string text: answers.ruleText(noteID)
    property bool inStyle: answers.startsInFilmStyle(noteID)
    implicitWidth: 320
    implicitHeight: body.implicitHeight + 28
    focus: true
    Keys.onEscapePressed: keeper.answers.endKeeping()

    Column {
        id: body
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 10
        Text {
            text: "Keep as a rule"
            textFormat: Text.PlainText
            font: Gate.font.control
            color: Gate.text.primary
        }
        GateTextArea {
            objectName: "keepRuleText"
            width: parent.width
            minHeight: 60
            text: keeper.text
            onEdited: words => keeper.text = words
        }
        GateSegmented {
            objectName: "keepRuleStyle"
            visible: keeper.answers.hasFilmStyle
            options: [{value: false, title: keeper.answers.houseName},
                      {value: true, title: keeper.answers.filmStyleName}]
            selection: keeper.inStyle
            onChosen: value => keeper.inStyle = value
        }
        Text {
            visible: !keeper.answers.hasFilmStyle
            text: "Goes into " + keeper.answers.houseName + "."
            textFormat: Text.PlainText
            font: Gate.font.small
            color: Gate.text.tertiary
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            GateButton {
                objectName: "keepRuleCancel"
                kind: "ghost"
                size: "small"
                text: "Cancel"
                onClicked: keeper.answers.endKeeping()
            }
            GateButton {
                objectName: "keepRuleKeep"
                size: "small"
                text: "Keep"
                enabled: keeper.text.trim() !== ""
                onClicked: keeper.answers.keep(keeper.noteID, keeper.text, keeper.inStyle)
            }
        }
    }
}
