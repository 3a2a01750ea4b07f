import QtQuick
import Korvessan
import Korvessan.Kit

// The film window with the editor's status popover laid over it, under the pill.
Item {
    id: scene
    required property var film
    width: 1440
    height: 900

    FilmWindow {
        anchors.fill: parent
        film: scene.film
    }
    WindowButtons { z: 100 }
    PopoverChrome {
        x: 954
        y: 46
        z: 50
        EditorPopover {
            id: popover
            film: scene.film
            activity: Component {
                EditorActivityPopover { film: popover.film }
            }
        }
    }
}
