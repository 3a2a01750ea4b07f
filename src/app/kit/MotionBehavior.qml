import QtQuick
import Korvessan.Kit

// A value that moves to each new value with one of the kit's motions:
// `MotionBehavior on opacity { motion: "glide" }`. Numbers and colours alike.
Behavior {
    id: behaviour
    property string motion: "settle"
    MotionAnimation {
        motion: behaviour.motion
    }
}
