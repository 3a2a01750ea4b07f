import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Library

// A sample movie looping without sound on a player of its own, made while
// the view stands and dropped with it; the same URL never restarts it.
Item {
    id: video
    property string url

    LoopingPlayer {
        id: player
        url: video.url
        surface: surface
    }
    PlayerSurface {
        id: surface
        anchors.fill: parent
    }
}
