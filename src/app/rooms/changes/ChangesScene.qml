import QtQuick
import Korvessan
import Korvessan.Kit

// The film window with one of the changes views laid where the cut room
// puts it: the reel over the whole window, an options stage in the stage
// area, a thread in the side panel.
Item {
    id: scene
    required property var film
    property string part: "reel"
    property string noteID: ""
    width: 1440
    height: 900

    FilmWindow {
        id: window
        anchors.fill: parent
        film: scene.film
    }
    Loader {
        anchors.fill: parent
        active: scene.part === "reel"
        sourceComponent: PlayChangesView {
            view: window.view
        }
    }
    // The cut room's stage area: the canvas less the titlebar band and the side.
    Loader {
        active: scene.part === "options"
        x: 0
        y: 52
        width: scene.width - 380
        height: scene.height - 52
        sourceComponent: OptionsStage {
            film: scene.film
            noteID: scene.noteID
        }
    }
    // The cut room's side panel: right of the stage, under the titlebar band.
    Loader {
        active: scene.part === "thread"
        x: scene.width - 380
        y: 52
        width: 380
        sourceComponent: AnswerThread {
            film: scene.film
            noteID: scene.noteID
            inset: 14
        }
    }
    // The cuts popover over the window on its card, centred, moved 150
    // right and 46 down.
    Loader {
        active: scene.part === "cuts"
        z: 50
        x: (scene.width - width) / 2 + 150
        y: (scene.height - height) / 2 + 46
        sourceComponent: Rectangle {
            objectName: "cutsPopBackground"
            width: cuts.width
            height: cuts.implicitHeight
            radius: 12
            color: Gate.surface.raised
            border.color: Gate.line.strong
            GateShadow { blur: 16; offsetY: 8; color: Qt.rgba(0, 0, 0, 0.6); cornerRadius: 12 }
            CutsPopover {
                id: cuts
                view: window.view
            }
        }
    }
    WindowButtons { z: 100 }
}
