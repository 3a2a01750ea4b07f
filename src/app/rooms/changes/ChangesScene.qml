import QtQuick
import Korvessan
import Korvessan.Kit

// The film window in the cut room, which places the changes views itself:
// the reel over the whole window while it is open, an options stage while
// one is compared, the thread in the side while a reply is written.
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
    WindowButtons { z: 100 }
}
