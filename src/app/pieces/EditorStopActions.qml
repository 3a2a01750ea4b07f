import QtQuick
import Korvessan
import Korvessan.Kit

// The buttons that fix or get past why a run stopped; compact in the banner.
Row {
    id: row
    objectName: "editorStopActions"
    required property var stop
    property bool small: false
    spacing: 8

    Repeater {
        model: row.stop.buttons
        GateButton {
            required property var modelData
            objectName: "stopAction-" + modelData.id
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            kind: modelData.kind
            size: row.small ? "small" : "regular"
            text: modelData.label
            icon: modelData.icon
            onClicked: row.stop.act(modelData.id)
        }
    }
}
