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
        // Two points of the shape's top: the token's slanted line changes its
        // colour across them by less than a pixel, so the band is the kit's own
        // rounded rectangle, its corners cut on the scene graph's grid.
        Rectangle {
            width: parent.width
            height: thumb.radius * 2
            radius: thumb.radius
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: Gate.prismLocations[0]; color: Gate.prismStops[0] }
                GradientStop { position: Gate.prismLocations[1]; color: Gate.prismStops[1] }
                GradientStop { position: Gate.prismLocations[2]; color: Gate.prismStops[2] }
                GradientStop { position: Gate.prismLocations[3]; color: Gate.prismStops[3] }
            }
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
