import QtQuick
import Korvessan.Kit

// The small picture of the scene an answer changed: the scene's thumbnail
// over the panel colour, its painted art while there is no file, and the
// prism along the top edge while the answer is still to look at. The caller
// sizes it.
Item {
    id: thumb
    objectName: "answerThumb"
    property string path: ""
    property string art: "room"
    property bool prism: false
    readonly property real radius: 4
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: thumb.radius
        color: Gate.surface.panel
    }
    Thumbnail {
        objectName: "answerThumbPicture"
        anchors.fill: parent
        path: thumb.path
        art: thumb.art
        cornerRadius: thumb.radius
    }
    // The top rows of a rounded bar: the band follows the corners.
    Item {
        objectName: "answerThumbPrism"
        visible: thumb.prism
        width: parent.width
        height: 2
        clip: true
        PrismFill {
            width: parent.width
            height: thumb.radius * 2
            radius: thumb.radius
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: thumb.radius
        color: "transparent"
        border.width: 1
        border.color: Gate.line.subtle
    }
}
