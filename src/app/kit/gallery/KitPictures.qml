import QtQuick
import Korvessan
import Korvessan.Kit

// The five painted arts, thumbnails from a file, from none and from a
// missing file, and pictures with a still, with the player's frame and with
// neither, under the film grain, which keeps off every picture.
Rectangle {
    id: root
    property string thumbnailPath: ""
    property string missingPath: ""
    property var player: null
    color: Gate.surface.ground

    Row {
        x: 20
        y: 20
        spacing: 12
        Repeater {
            model: ["dusk", "room", "night", "day", "hands"]
            FootageArtView {
                required property string modelData
                objectName: "art-" + modelData
                width: 160
                height: 90
                art: modelData
            }
        }
    }
    Row {
        x: 20
        y: 130
        spacing: 12
        Thumbnail { objectName: "thumb-file"; width: 160; height: 90; path: root.thumbnailPath; art: "night" }
        Thumbnail { objectName: "thumb-crop"; width: 60; height: 90; path: root.thumbnailPath; art: "night" }
        Thumbnail { objectName: "thumb-none"; width: 160; height: 90; art: "room" }
        Thumbnail { objectName: "thumb-missing"; width: 160; height: 90; path: root.missingPath; art: "day" }
        Thumbnail { objectName: "thumb-grey"; width: 160; height: 90; path: root.thumbnailPath; art: "night"; grey: true }
    }
    Row {
        x: 20
        y: 240
        spacing: 12
        PictureView { objectName: "picture-still"; width: 240; height: 160; still: "hands"; aspect: 16 / 9; player: root.player }
        PictureView { objectName: "picture-player"; width: 240; height: 160; aspect: 16 / 9; player: root.player }
        PictureView { objectName: "picture-empty"; width: 240; height: 160; aspect: 2.39 }
    }
    GrainLayer {}
}
