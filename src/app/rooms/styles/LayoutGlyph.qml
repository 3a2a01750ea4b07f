import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Styles

// A frame layout drawn small: the screen recording steel, the camera light,
// each where the edit engine places it for a frame of this size. Without a
// layout it shows the layouts symbol. Its boxes take the glyph's rounded
// corners where they reach them.
RoundedClip {
    id: glyph
    objectName: "layoutGlyph"
    // A FrameLayout as its JSON object, or null.
    property var layout: null
    property bool lit: false
    implicitWidth: 64
    implicitHeight: 36
    radius: 2.5

    LayoutGlyphBoxes {
        id: boxes
        layout: glyph.layout
        glyphWidth: glyph.width
        glyphHeight: glyph.height
    }

    Rectangle {
        anchors.fill: parent
        radius: 2.5
        color: Gate.surface.sunken
    }
    KitIcon {
        objectName: "layoutGlyphSymbol"
        visible: !boxes.hasLayout
        anchors.centerIn: parent
        symbol: "rectangle.on.rectangle"
        pixels: glyph.height * 0.6
        font.weight: Font.Medium
        color: Gate.text.tertiary
    }
    ClippedFill {
        objectName: "layoutGlyphScreen"
        readonly property var box: boxes.screenBox
        visible: box !== undefined && box !== null
        x: box ? box.x : 0
        y: box ? box.y : 0
        width: box ? box.width : 0
        height: box ? box.height : 0
        radius: box ? box.radius : 0
        color: Gate.steel[6]
    }
    ClippedFill {
        objectName: "layoutGlyphCamera"
        readonly property var box: boxes.cameraBox
        visible: box !== undefined && box !== null
        x: box ? box.x : 0
        y: box ? box.y : 0
        width: box ? box.width : 0
        height: box ? box.height : 0
        radius: box ? box.radius : 0
        color: glyph.lit ? Gate.text.primary : Gate.text.secondary
    }
    Rectangle {
        objectName: "layoutGlyphEdge"
        anchors.fill: parent
        radius: 2.5
        color: "transparent"
        border.width: 1
        border.color: glyph.lit ? Gate.line.strong : Gate.line.subtle
    }
}
