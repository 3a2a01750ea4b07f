import QtQuick
import Korvessan.Kit

// A pane or page coming on screen fades in over 0.16 s, eased out; at once
// when motion is held back, and in a still.
NumberAnimation {
    property bool instant: false
    readonly property bool still: instant || Gate.reducesMotion()
    property: "opacity"
    from: still ? 1 : 0
    to: 1
    duration: still ? 0 : 160
    easing.type: Easing.OutCubic
}
