import QtQuick
import Korvessan.Kit

// A value that moves to each new value with one of the kit's motions:
// `MotionBehavior on opacity { motion: "glide" }`. Numbers and colours alike.
Behavior {
    id: behaviour
    property string motion: "settle"
    // The motion is read as each change starts: reduce motion turned on or
    // off, here or on the desktop, holds from the next change.
    onTargetValueChanged: animation.refresh()
    MotionAnimation {
        id: animation
        motion: behaviour.motion
    }
}
