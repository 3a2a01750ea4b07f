import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit

// Mark this moment, mark a stretch, draw a box, note on the whole cut. The
// two drawing tools light while on; the row is off without a cut to mark or
// while looking back at an older cut.
Row {
    id: tools
    objectName: "noteTools"
    required property var view
    readonly property var s: view.stage
    spacing: 2
    enabled: !s.toolsDisabled
    opacity: enabled ? 1 : 0.4

    component Tool: Item {
        id: tool
        property string symbol
        property string title
        property string help
        property bool on: false
        signal pressed
        width: 28
        height: 28
        Accessible.role: Accessible.Button
        Accessible.name: title
        Accessible.selected: on
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: tool.on ? Gate.voice.directorWash : "transparent"
        }
        // A ghost button's fill under the pointer.
        Rectangle {
            objectName: "toolHover"
            anchors.fill: parent
            radius: 8
            color: Gate.surface.raised
            opacity: area.containsMouse ? 1 : 0
            MotionBehavior on opacity { motion: "snap" }
        }
        KitIcon {
            objectName: "toolSymbol"
            anchors.centerIn: parent
            visible: tool.symbol !== ""
            symbol: tool.symbol
            pixels: 12
            font.weight: Font.Medium
            color: tool.on ? Gate.voice.director : Gate.text.secondary
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: tool.pressed()
        }
    }

    Tool {
        objectName: "markMoment"
        title: "Mark this moment"
        help: "Mark this moment (N)"
        PinMark { anchors.centerIn: parent; size: 12 }
        onPressed: tools.view.markTool()
    }
    Tool {
        objectName: "markStretch"
        symbol: "arrow.left.and.right"
        title: "Mark a stretch"
        help: tools.s.stretchHelp
        on: tools.s.drawingStretch
        onPressed: tools.view.stretchTool()
    }
    Tool {
        objectName: "drawBox"
        symbol: "viewfinder"
        title: "Draw a box"
        help: tools.s.boxHelp
        on: tools.s.drawingRegion
        onPressed: tools.view.boxTool()
    }
    Tool {
        objectName: "wholeCutNote"
        symbol: "text.bubble"
        title: "Note on the whole cut"
        help: "Note on the whole cut"
        onPressed: tools.view.wholeCutTool()
    }
}
