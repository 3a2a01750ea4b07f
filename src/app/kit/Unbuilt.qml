import QtQuick
import Korvessan
import Korvessan.Kit

// The stand-in for a part of the window that comes with a later piece of
// Korvessan: one quiet sentence naming it.
Item {
    id: unbuilt
    objectName: "unbuilt"
    property string what
    readonly property string sentence: what + " isn’t in this copy of Korvessan yet."
    property bool compact: false
    implicitWidth: line.implicitWidth + 24
    implicitHeight: line.implicitHeight + 16

    GateText {
        id: line
        objectName: "unbuiltText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, unbuilt.width - 24)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: unbuilt.sentence
        color: Gate.text.tertiary
        font: unbuilt.compact ? Gate.font.caption : Gate.font.body
    }
}
