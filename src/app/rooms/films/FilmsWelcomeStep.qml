import QtQuick
import Korvessan
import Korvessan.Kit

// One step of the welcome's strip: its number, title and line, 220 points wide.
Item {
    id: step
    property int number
    property string title
    property string line
    objectName: "step-" + number
    width: 220
    implicitHeight: content.implicitHeight + 32
    // One element that reads its number, title and line together.
    Accessible.role: Accessible.StaticText
    Accessible.name: number + ", " + title + ", " + line

    // The first and last steps take the strip's rounded corners.
    ClippedFill { anchors.fill: parent; color: Gate.surface.ground }

    Column {
        id: content
        x: 18
        y: 16
        width: 220 - 36
        spacing: 6
        Row {
            spacing: 8
            GateText {
                objectName: "welcomeStepNumber"
                Accessible.ignored: true
                textFormat: Text.PlainText
                text: String(step.number)
                font: Gate.uiFont(10.5, 600, true)
                color: Gate.text.disabled
                anchors.verticalCenter: parent.verticalCenter
            }
            GateText {
                id: stepTitle
                objectName: "welcomeStepTitle"
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
                textFormat: Text.PlainText
                text: step.title
                font: Gate.uiFont(13, 600)
                color: Gate.text.primary
            }
        }
        GateText {
            objectName: "welcomeStepLine"
            Accessible.ignored: true
            width: parent.width
            wrapMode: Text.WordWrap
            lineSpacing: 2.5
            text: step.line
            font: Gate.font.small
            color: Gate.text.tertiary
        }
    }
}
