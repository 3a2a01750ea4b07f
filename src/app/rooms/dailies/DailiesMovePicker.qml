import QtQuick
import Korvessan
import Korvessan.Kit

// The list that moves the picked takes into one scene or out of every scene;
// the editor's guess is marked when one take is moved.
Column {
    id: picker
    objectName: "movePicker"
    required property var grid
    width: 240
    padding: 6
    spacing: 1
    Item {
        width: 228
        height: moveTitle.height + 10
        SectionLabel { id: moveTitle; objectName: "moveTitle"; x: 10; y: 6; text: picker.grid.moveTitle }
    }
    Repeater {
        model: picker.grid.moveRows
        Column {
            required property var modelData
            required property int index
            width: 228
            // The hairline stands among the rows: 1 from it to the row below.
            spacing: 1
            Item {
                visible: parent.modelData.id === ""
                width: parent.width
                height: 9
                Hairline { x: 6; y: 4; width: parent.width - 12 }
            }
            Rectangle {
                objectName: "moveRow-" + (parent.modelData.id || "unsorted")
                width: parent.width
                height: 26
                radius: 6
                color: rowArea.containsMouse || rowArea.pressed ? Gate.surface.hover : "transparent"
                GateText {
                    objectName: "moveRowTitle"
                    x: 10
                    // A long scene name ends past a space of at least 8, the row's 8
                    // on either side of it before the guess, inside the padding.
                    width: Math.min(implicitWidth, parent.width - 20 - 8 - 8 - (guess.visible ? guess.width + 8 : 0))
                    elide: Text.ElideRight
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: parent.parent.modelData.title
                    font: Gate.uiFont(13, Font.Normal)
                    color: Gate.text.primary
                }
                Row {
                    id: guess
                    objectName: "moveRowGuess"
                    visible: parent.parent.modelData.guess === true
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    GemMark { anchors.verticalCenter: parent.verticalCenter; size: 6.4 }
                    GateText {
                        objectName: "editorsGuess"
                        textFormat: Text.PlainText
                        text: "Editor's guess"
                        font: Gate.font.small
                        color: Gate.voice.agent
                    }
                }
                MouseArea {
                    id: rowArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: picker.grid.moveTo(parent.parent.modelData.id)
                }
            }
        }
    }
}
