import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The keep-rule popover alone on the window's ground, at the top, on the
// system's popover card.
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

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: popover.width
        height: popover.implicitHeight
        SystemPopBackground {
            objectName: "keepRuleBackground"
            anchors.fill: parent
            radius: 12
        }
        KeepRulePopover {
            id: popover
            width: 380
            height: implicitHeight
            answers: answers
            noteID: scene.noteID
        }
    }
}
