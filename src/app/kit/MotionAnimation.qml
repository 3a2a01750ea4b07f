import QtQuick
import Korvessan.Kit

// One of the kit's motions ("snap", "settle", "glide", "sweep") as an
// animation of any property, numbers and colours alike: its curve and length,
// or the reduced motion's while reduce motion holds. Read as it is built, and
// again by `refresh()` just before a change a host starts itself.
PropertyAnimation {
    id: animation
    property string motion: "settle"
    property var token: Gate.animation(motion)
    function refresh() {
        token = Gate.animation(motion);
    }
    duration: token.duration
    easing.type: token.linear ? Easing.Linear : Easing.Bezier
    easing.bezierCurve: token.curve
}
