import QtQuick
import Korvessan.Kit

// A row of key caps, one per text; dimmed where the keys don't work here.
// One accessible element naming the keys; the caps themselves stay hidden.
Row {
    id: caps
    property var keys: []
    property bool small: false
    property bool dimmed: false
    spacing: 4
    opacity: dimmed ? 0.45 : 1
    Accessible.role: Accessible.StaticText
    Accessible.name: (keys || []).join(" ")
    Repeater {
        model: caps.small ? caps.keys : []
        SmallKbd {
            required property string modelData
            Accessible.ignored: true
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            text: modelData
        }
    }
    Repeater {
        model: caps.small ? [] : caps.keys
        Kbd {
            required property string modelData
            Accessible.ignored: true
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            text: modelData
        }
    }
}
