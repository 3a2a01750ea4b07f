import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The keep-rule popover alone on the window's ground, at the top, on the
// popover's own rounded surface.
Rectangle {
    id: scene
    required property var film
    required property string noteID
    width: 380
    height: 260
    color: Gate.surface.ground

    SheetAnswersModel {
        id: answers
        film: scene.film
    }

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: popover.width
        height: popover.implicitHeight
        radius: 12
        color: Gate.surface.panel
        border.width: 1
        border.color: Gate.over(Gate.line.strong, color)
        KeepRulePopover {
            id: popover
            width: 380
            height: implicitHeight
            answers: answers
            noteID: scene.noteID
        }
    }
}
