import QtQuick
import Korvessan.Kit

// How a list's rows come, go and make room, with one of the kit's motions.
// `kind` "add": a row fades in from `fromOpacity`, moving from `fromX`,
// `fromY` (points off where it lands) and growing from `fromScale`;
// "remove": it goes the same way out; "displaced": the rows only move to
// their new places, and one caught coming is brought whole.
Transition {
    id: transition
    property string motion: "settle"
    property string kind: "add"
    property real fromOpacity: 0
    property real fromX: 0
    property real fromY: 0
    property real fromScale: 1
    readonly property bool leaving: kind === "remove"
    readonly property bool moving: kind === "displaced"

    ParallelAnimation {
        MotionAnimation {
            motion: transition.motion
            property: "opacity"
            from: transition.moving ? undefined : transition.leaving ? 1 : transition.fromOpacity
            to: transition.leaving ? transition.fromOpacity : 1
        }
        MotionAnimation {
            motion: transition.motion
            property: "scale"
            from: transition.moving ? undefined : transition.leaving ? 1 : transition.fromScale
            to: transition.leaving ? transition.fromScale : 1
        }
        MotionAnimation {
            motion: transition.motion
            property: "x"
            from: transition.moving ? undefined : transition.leaving ? transition.ViewTransition.item.x
                  : transition.ViewTransition.destination.x + transition.fromX
            to: transition.leaving ? transition.ViewTransition.item.x + transition.fromX
                : transition.ViewTransition.destination.x
        }
        MotionAnimation {
            motion: transition.motion
            property: "y"
            from: transition.moving ? undefined : transition.leaving ? transition.ViewTransition.item.y
                  : transition.ViewTransition.destination.y + transition.fromY
            to: transition.leaving ? transition.ViewTransition.item.y + transition.fromY
                : transition.ViewTransition.destination.y
        }
    }
}
