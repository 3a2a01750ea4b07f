import QtQuick
import Korvessan
import Korvessan.Kit

// The film window in the cut room, which places the changes views itself:
// the reel over the whole window while it is open, an options stage while
// one is compared, the thread under its note's row while a reply is written; the
// cuts popover shown from the titlebar.
Item {
    id: scene
    required property var film
    // What the scene shows, as its film's state has it.
    property string part: "reel"
    property string noteID: ""
    width: 1440
    height: 900

    FilmWindow {
        id: window
        anchors.fill: parent
        film: scene.film
    }
    // The cuts popover over the window on the system's popover card, 150
    // right and 46 down from the top leading corner, under the cut picker.
    Loader {
        active: scene.part === "cuts"
        z: 50
        x: 150
        y: 46
        sourceComponent: Item {
            objectName: "cutsPop"
            width: cuts.width
            height: cuts.implicitHeight
            SystemPopBackground {
                objectName: "cutsPopBackground"
                anchors.fill: parent
                radius: 12
            }
            CutsPopover {
                id: cuts
                view: window.view
            }
        }
    }
    WindowButtons { z: 100 }
}
