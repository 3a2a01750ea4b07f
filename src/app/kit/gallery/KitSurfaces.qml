import QtQuick
import Korvessan
import Korvessan.Kit

// The grain over black with a black square kept clear of it, glass, lines,
// hatching, the section label and the marks.
Rectangle {
    color: "black"

    Rectangle {
        objectName: "clear"
        x: 40
        y: 40
        width: 160
        height: 120
        color: "black"
        ClearOfGrain.clear: true
    }
    Item {
        x: 240
        y: 40
        width: 220
        height: 120
        GlassBackground { anchors.fill: parent; radius: 14 }
        SectionLabel { x: 16; y: 16; text: "Section label" }
        Hairline { y: 44; width: parent.width }
    }
    Item {
        x: 500
        y: 40
        width: 160
        height: 120
        Rectangle { anchors.fill: parent; color: Gate.surface.panel }
        HairlineBorder { topEdge: true; bottomEdge: true }
        Hatching { anchors.fill: parent; anchors.margins: 10; strength: 0.12 }
    }
    Row {
        x: 40
        y: 200
        spacing: 24
        PinMark { objectName: "pin"; size: 14 }
        GemMark { objectName: "gem-prism"; size: 10 }
        GemMark { objectName: "gem-solid"; size: 10; solid: true }
        GemMark { objectName: "gem-colour"; size: 10; solid: true; color: Gate.state.approve }
        RingMark { objectName: "ring"; size: 14 }
        FreshHalo { objectName: "halo" }
        HandCircle { objectName: "hand"; width: 38; height: 30 }
    }
    GrainLayer {}
}
