import QtQuick
import Korvessan.Kit

// A whole number that counts to each new value with one of the kit's motions,
// passing through the numbers between; it never shows a fraction. Its width
// moves with it to the new number's, so what stands after it moves too.
GateText {
    id: counting
    property int count: 0
    property string motion: "snap"
    property real shownCount: count
    MotionBehavior on shownCount {
        motion: counting.motion
    }
    text: String(Math.round(shownCount))
    TextMetrics {
        id: whole
        font: counting.font
        text: String(counting.count)
    }
    property real shownWidth: whole.advanceWidth + leftPadding + rightPadding
    MotionBehavior on shownWidth {
        motion: counting.motion
    }
    // At rest it is as wide as its text.
    width: shownCount === count ? implicitWidth : shownWidth
}
