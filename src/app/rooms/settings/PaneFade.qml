import QtQuick
import Korvessan.Kit

// A pane or page coming on screen fades in over 0.16 s on the desktop's
// ease-out curve (not one of the kit's motions); at once when motion is held
// back, and in a still. `play(item)` fades the item that came (the loader
// tells of it before a binding to its item would follow) and reads reduce
// motion then, so a change made in the window holds from the next pane.
NumberAnimation {
    property bool instant: false
    function play(item) {
        stop();
        target = item;
        if (instant || Gate.reducesMotion()) item.opacity = 1;
        else start();
    }
    property: "opacity"
    from: 0
    to: 1
    duration: 160
    easing.type: Easing.Bezier
    easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
}
