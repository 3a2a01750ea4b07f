import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit

// Under an unsorted take: the scene the editor guesses with a button that
// files it there, or its flags and "No guess".
Item {
    id: row
    objectName: "guessRow"
    required property var take
    required property var grid
    readonly property var footer: take.footer ?? ({})
    implicitHeight: 22
    width: parent ? parent.width : 0
    Row {
        visible: row.footer.guess === true
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        GemMark { anchors.verticalCenter: parent.verticalCenter; size: 6.4 }
        GateText {
            objectName: "guessText"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: row.footer.guess === true ? row.footer.text : ""
            font: Gate.font.small
            color: Gate.voice.agent
        }
    }
    GateButton {
        objectName: "moveToGuess"
        visible: row.footer.guess === true
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        size: "small"
        text: "Move"
        readonly property string help: row.footer.help ?? ""
        Accessible.name: row.footer.accessibility ?? ""
        onClicked: row.grid.moveToGuess(row.take.id)
    }
    GateText {
        objectName: "noGuess"
        visible: row.footer.guess !== true
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: row.footer.text ?? ""
        elide: Text.ElideRight
        font: Gate.font.small
        color: Gate.text.disabled
    }
}
