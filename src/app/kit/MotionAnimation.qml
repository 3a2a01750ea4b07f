import QtQuick
import Korvessan.Kit

// One of the kit's motions ("snap", "settle", "glide", "sweep") as an
// animation of any property, numbers and colours alike: its curve and length,
// or the reduced motion's while reduce motion holds. Read as it is built,
// again whenever reduce motion changes (here or on the desktop), and by
// `refresh()` just before a change a host starts itself.
PropertyAnimation {
    id: animation
    property string motion: "settle"
    property var token: (Gate.motionSetting, Gate.animation(motion))
    function refresh() {
        // Bound again, so it goes on following reduce motion.
        token = Qt.binding(() => (Gate.motionSetting, Gate.animation(animation.motion)));
    }
    duration: token.duration
    easing.type: token.linear ? Easing.Linear : Easing.Bezier
    easing.bezierCurve: token.curve
}
