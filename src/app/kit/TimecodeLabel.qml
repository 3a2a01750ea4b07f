import QtQuick
import Korvessan.Kit

// The transport's time readout: the playhead time, the frame of the second
// when asked, and the cut's length when given. Never truncated or wrapped.
Row {
    id: label
    property real time: 0
    property var total: undefined   // seconds, or undefined for no length
    property real fps: 24
    property bool showsFrames: false
    // The frame-accurate sentence shown as the label's help.
    readonly property string help: KitTime.labelHelp(time, fps)

    spacing: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: timeText.text
    Accessible.description: help

    GateText {
        id: timeText
        objectName: "time"
        anchors.verticalCenter: parent.verticalCenter
        text: KitTime.plain(label.time)
        textFormat: Text.PlainText
        font: Gate.font.timecode
        color: Gate.text.primary
    }
    GateText {
        objectName: "frame"
        visible: label.showsFrames
        anchors.verticalCenter: parent.verticalCenter
        text: KitTime.frameOfSecond(label.time, label.fps)
        textFormat: Text.PlainText
        font: Gate.font.timecode
        color: Gate.text.secondary
    }
    GateText {
        objectName: "total"
        visible: label.total !== undefined && label.total !== null
        anchors.verticalCenter: parent.verticalCenter
        text: visible ? "/ " + KitTime.duration(Number(label.total)) : ""
        textFormat: Text.PlainText
        font: Gate.font.timecode
        color: Gate.text.disabled
    }
}
