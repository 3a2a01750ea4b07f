import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Changes

// The reel's small timeline: the passage being played, its changed stretches
// bright with a prism edge and its handles dim and hatched, and the playhead.
// A press seeks at once and a drag scrubs, the player held still meanwhile.
Item {
    id: strip
    objectName: "changeStrip"
    required property var reel
    implicitHeight: 30
    implicitWidth: 120
    Accessible.role: Accessible.Slider
    Accessible.name: "This change and its handles"

    readonly property bool hasPassage: reel.passage !== undefined && reel.passage !== null
    readonly property var widths: hasPassage ? reel.spanWidths(width) : []


    Row {
        objectName: "spans"
        visible: strip.hasPassage
        y: 3
        height: strip.height - 6
        spacing: 2
        Repeater {
            model: strip.hasPassage ? strip.reel.spans : []
            delegate: Item {
                id: span
                required property var modelData
                required property int index
                objectName: modelData.changed ? "changedSpan" : "handleSpan"
                readonly property bool changed: modelData.changed
                width: strip.widths[index] !== undefined ? strip.widths[index] : 2
                height: parent.height

                Rectangle {
                    id: body
                    anchors.fill: parent
                    radius: 3
                    color: Gate.surface.panel
                    Thumbnail {
                        anchors.fill: parent
                        path: span.modelData.thumbnail
                        art: span.modelData.art
                        cornerRadius: 3
                        opacity: span.changed ? 0.85 : 0.5
                    }
                    HandleHatch {
                        objectName: "handleHatch"
                        anchors.fill: parent
                        cornerRadius: 3
                        visible: !span.changed
                    }
                    // The band's corners follow the span's: the top of a
                    // rounded prism as tall as the span, cut 2 points down,
                    // where a cut square from the band would stay square.
                    Item {
                        objectName: "prismEdge"
                        visible: span.changed
                        width: parent.width
                        height: 2
                        clip: true
                        // Two points of the shape's top: the token's slanted line changes its
                        // colour across them by less than a pixel, so the band is the kit's own
                        // rounded rectangle, its corners cut on the scene graph's grid.
                        Rectangle {
                            width: parent.width
                            height: body.height
                            radius: 3
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: Gate.prismLocations[0]; color: Gate.prismStops[0] }
                                GradientStop { position: Gate.prismLocations[1]; color: Gate.prismStops[1] }
                                GradientStop { position: Gate.prismLocations[2]; color: Gate.prismStops[2] }
                                GradientStop { position: Gate.prismLocations[3]; color: Gate.prismStops[3] }
                            }
                        }
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 3
                    color: "transparent"
                    border.width: 1
                    border.color: span.changed ? Gate.line.strong : Gate.line.subtle
                }
            }
        }
    }

    Rectangle {
        objectName: "playhead"
        visible: strip.hasPassage
        x: strip.reel.playheadOffset(strip.width)
        width: 2
        height: strip.height
        radius: 1
        color: Gate.text.primary
        GateShadow {
            color: Qt.rgba(0, 0, 0, 0.6)
            blur: 0.5
            cornerRadius: 1
        }
    }

    // No minimum distance: the press itself seeks.
    MouseArea {
        anchors.fill: parent
        preventStealing: true
        onPressed: (mouse) => strip.reel.scrub(mouse.x, strip.width)
        onPositionChanged: (mouse) => { if (pressed) strip.reel.scrub(mouse.x, strip.width) }
    }
}
