import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Index

// Marks along a take: a tick at each cut between shots and a bar for each
// stretch of sound heard, in greys by kind.
Item {
    id: lane
    objectName: "dailiesIndexLane"
    required property DailiesShotsModel shots
    implicitHeight: 34
    Accessible.ignored: true
    Repeater {
        model: lane.shots.cuts
        delegate: Rectangle {
            required property var modelData
            objectName: "cutMark"
            x: lane.width * modelData - 0.5
            y: 3
            width: 1
            height: 24
            color: Gate.text.disabled
        }
    }
    Repeater {
        model: lane.shots.sounds
        delegate: Rectangle {
            required property var modelData
            objectName: "soundBar-" + modelData.kind
            readonly property string help: modelData.help
            x: lane.width * modelData.start
            y: 30
            width: Math.max(lane.width * (modelData.end - modelData.start), 1)
            height: 4
            radius: 1
            color: Gate.steel[modelData.step]
        }
    }
}
