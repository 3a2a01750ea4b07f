import QtQuick
import Korvessan
import Korvessan.Kit

// Popovers shown on each edge of their anchors.
Rectangle {
    color: Gate.surface.ground

    component Anchor: Rectangle {
        id: anchor
        property alias edge: popover.edge
        property string words
        width: 90
        height: 28
        radius: 8
        color: Gate.surface.raised
        border.color: Gate.line.subtle
        GateText {
            anchors.centerIn: parent
            text: popover.edge
            textFormat: Text.PlainText
            font: Gate.font.small
            color: Gate.text.secondary
        }
        KitPopover {
            id: popover
            presented: true
            GateText {
                text: anchor.words
                padding: 12
                textFormat: Text.PlainText
                font: Gate.font.body
                color: Gate.text.primary
            }
        }
    }

    Anchor { objectName: "anchor-bottom"; x: 40; y: 40; edge: "bottom"; words: "Below its anchor" }
    Anchor { objectName: "anchor-top"; x: 40; y: 320; edge: "top"; words: "Above its anchor" }
    Anchor { objectName: "anchor-leading"; x: 560; y: 80; edge: "leading"; words: "To its left" }
    Anchor { objectName: "anchor-trailing"; x: 440; y: 260; edge: "trailing"; words: "To its right\nand two lines high" }
}
