import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// Keeping an answer's suggested rule: its words, editable, the style it goes
// into (the film's own, when it has one, or every film's), and the rules it
// takes the place of. The styles are those of the moment it opened; Escape
// or "Cancel" leaves it, and "Keep" closes it whatever the store answers.
FocusScope {
    id: keeper
    objectName: "keepRuleBody"
    required property SheetAnswersModel answers
    required property string noteID
    // Made once for the film it opens on.
    readonly property var form: answers.film, answers.keepForm(noteID)
    property string text: form.text || ""
    property bool inStyle: form.inStyle === true
    implicitWidth: 380
    implicitHeight: body.implicitHeight + 32
    focus: true
    Keys.onEscapePressed: keeper.answers.endKeeping()

    Column {
        id: body
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12
        GateText {
            text: "Keep as a rule"
            textFormat: Text.PlainText
            font: Gate.font.title
            color: Gate.text.primary
        }
        GateTextArea {
            objectName: "keepRuleText"
            // No submit action: Return starts a line.
            submits: false
            width: parent.width
            minHeight: 56
            placeholder: "Text never covers my face."
            text: keeper.text
            onEdited: words => keeper.text = words
        }
        Row {
            objectName: "keepRuleFor"
            visible: keeper.form.hasFilmStyle === true
            spacing: 12
            GateText {
                anchors.verticalCenter: parent.verticalCenter
                text: "For"
                textFormat: Text.PlainText
                font: Gate.uiFont(12.5, 400)
                color: Gate.text.tertiary
            }
            GateSegmented {
                objectName: "keepRuleStyle"
                anchors.verticalCenter: parent.verticalCenter
                options: [{value: true, title: keeper.form.styleOption || ""},
                          {value: false, title: "Every film"}]
                selection: keeper.inStyle
                onChosen: value => keeper.inStyle = value
            }
        }
        GateText {
            objectName: "keepRuleExplanation"
            width: parent.width
            text: (keeper.inStyle && keeper.form.hasFilmStyle ? keeper.form.styleExplanation
                                                              : keeper.form.houseExplanation) || ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Gate.font.small
            color: Gate.text.secondary
        }
        Column {
            objectName: "keepRuleReplaced"
            visible: (keeper.form.replaced || []).length > 0
            width: parent.width
            spacing: 4
            GateText {
                text: "In place of"
                textFormat: Text.PlainText
                font: Gate.font.caption
                color: Gate.text.tertiary
            }
            Repeater {
                model: keeper.form.replaced || []
                GateText {
                    required property string modelData
                    width: body.width
                    text: modelData
                    textFormat: Text.PlainText
                    font.family: Gate.font.small.family
                    font.pointSize: Gate.font.small.pointSize
                    font.weight: Gate.font.small.weight
                    font.strikeout: true
                    color: Gate.text.secondary
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            GateButton {
                objectName: "keepRuleCancel"
                kind: "normal"
                size: "small"
                text: "Cancel"
                onClicked: keeper.answers.endKeeping()
            }
            GateButton {
                objectName: "keepRuleKeep"
                kind: "steel"
                size: "small"
                text: "Keep"
                enabled: keeper.answers.canKeep(keeper.text)
                onClicked: keeper.answers.keep(keeper.noteID, keeper.text, keeper.inStyle)
            }
        }
    }
}
