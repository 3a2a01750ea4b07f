import QtQuick
import Korvessan
import Korvessan.Kit

// The film window with the editor's activity popover laid over it, where
// the pill opens it.
Item {
    id: scene
    required property var film
    required property real now
    width: 1440
    height: 900

    FilmWindow {
        anchors.fill: parent
        film: scene.film
    }
    WindowButtons { z: 100 }
    ActivityPopoverChrome {
        x: 1018
        y: 46
        z: 50
        EditorActivityPopover {
            film: scene.film
            now: scene.now
        }
    }
}
