import QtQuick
import Korvessan.Kit

// A layer of the film window whose overlay fades in when `shown` turns true
// and fades out before it is unloaded, with the snap motion; under reduced
// motion it comes and goes at once. Shown again while fading out, the same
// overlay fades back from where it is.
FocusScope {
    id: layer
    property bool shown: false
    property alias sourceComponent: loader.sourceComponent
    readonly property alias item: loader.item
    property var motion: Gate.animation("snap")
    property bool reduced: true

    // Set by hand, not bound, so the motion is read before the fade starts;
    // a window that opens with its overlay up shows it at once.
    opacity: 0
    visible: opacity > 0
    Component.onCompleted: opacity = shown ? 1 : 0
    onShownChanged: {
        motion = Gate.animation("snap");
        reduced = Gate.reducesMotion();
        opacity = shown ? 1 : 0;
    }
    Behavior on opacity {
        enabled: !layer.reduced
        NumberAnimation {
            duration: layer.motion.duration
            easing.type: layer.motion.linear ? Easing.Linear : Easing.Bezier
            easing.bezierCurve: layer.motion.curve
        }
    }

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        active: layer.shown || layer.opacity > 0
    }
}
