import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Dailies
import Korvessan.Index

// The take's position bar under its picture: its dimmed thumbnail, the index
// marks when it has shots, and the playhead. A click or drag seeks.
Item {
    id: strip
    objectName: "dailiesTakeStrip"
    required property DailiesTakeViewerModel viewer
    property var shots: null
    // The other rooms' views in the room, from the shell.
    property var panels: null
    readonly property bool withShots: viewer.hasShots
    readonly property real duration: viewer.length
    readonly property real position: viewer.position
    implicitHeight: withShots ? 38 : 30

    DailiesTakeThumb {
        objectName: "stripThumb"
        y: strip.withShots ? 3 : (strip.height - height) / 2
        width: strip.width
        height: 24
        opacity: 0.55
        cornerRadius: 3
        assetID: strip.viewer.takeID
        path: strip.viewer.filePath
        thumbnailPath: strip.viewer.thumbnailPath
        duration: isFinite(strip.duration) ? strip.duration : 0
        art: strip.viewer.art
        preview: strip.viewer.frozen
        Rectangle {
            anchors.fill: parent
            radius: 3
            color: "transparent"
            border.width: 1
            border.color: Gate.line.strong
        }
    }
    PanelPlace {
        visible: strip.withShots && strip.shots !== null
        width: strip.width
        height: 34
        properties: ({ shots: strip.shots })
        sourceComponent: strip.panels ? strip.panels.indexLane : null
    }
    Playhead {
        objectName: "stripPlayhead"
        lineHeight: strip.withShots ? 36 : 30
        x: strip.viewer.playheadAt(strip.position, strip.duration, strip.width) - width / 2
        y: (strip.withShots ? 18 : 15) - lineHeight / 2
    }
    MouseArea {
        anchors.fill: parent
        onPressed: (mouse) => strip.viewer.seek(strip.viewer.timeAt(mouse.x, strip.width, strip.duration))
        onPositionChanged: (mouse) => {
            if (pressed) strip.viewer.seek(strip.viewer.timeAt(mouse.x, strip.width, strip.duration))
        }
    }
    Accessible.role: Accessible.Slider
    Accessible.name: "Position in take"
    Accessible.description: strip.viewer.timeTag.split(" / ")[0]
    Accessible.onIncreaseAction: strip.viewer.nudge(1)
    Accessible.onDecreaseAction: strip.viewer.nudge(-1)
}
