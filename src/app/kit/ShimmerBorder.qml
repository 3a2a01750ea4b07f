import QtQuick
import Korvessan.Kit

// The prism light running round a capsule's (or, given a `radius`, a rounded
// rectangle's) inside edge, once every 2.4 s by
// the kit clock (so every border on screen shows the same angle), redrawn at
// most 30 times a second. Still, in the linear prism, while motion is held
// here or reduced.
ShimmerRing {
    id: border
    readonly property bool held: MotionHeld.value
    // Follows reduce motion as it changes, here or on the desktop.
    readonly property bool reduced: (Gate.motionSetting, Gate.reducesMotion())

    still: held || reduced
    clock: Gate.clock()
    Accessible.ignored: true

    Timer {
        interval: 34
        repeat: true
        running: !border.still && border.visible && !Gate.clockPinned()
        onTriggered: border.clock = Gate.clock()
    }
}
