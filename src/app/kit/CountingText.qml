import QtQuick
import Korvessan.Kit

// A whole number that counts to each new value with one of the kit's motions,
// passing through the numbers between; it never shows a fraction.
GateText {
    id: counting
    property int count: 0
    property string motion: "snap"
    property real shownCount: count
    MotionBehavior on shownCount {
        motion: counting.motion
    }
    text: String(Math.round(shownCount))
}
