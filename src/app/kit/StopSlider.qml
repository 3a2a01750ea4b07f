import QtQuick
import Korvessan.Kit

// A slider over a few named stops: a thin track with a dot per stop, a knob
// that snaps from stop to stop, and the stops' names beneath. It writes
// nothing itself: `picked` hands the caller the value of the stop chosen, and
// the caller's bound `selection` moves the knob.
Item {
    id: slider
    property var stops: []          // [{value, name}], left to right; at least one
    property var selection
    property string label
    signal picked(var value)

    readonly property int count: stops.length
    // The first stop equal to the selection, else -1.
    readonly property int selected: {
        for (let i = 0; i < count; ++i)
            if (stops[i].value === selection)
                return i;
        return -1;
    }
    readonly property int index: KitOverlays.sliderIndex(selected, count)
    readonly property string value: count > 0 ? stops[index].name : ""

    function stopX(i) {
        return KitOverlays.sliderX(i, count, width);
    }
    // Where the knob stands, counted in stops. It eases to a new index with
    // its own 0.16 s ease-out, not one of the kit's motions, so reduce motion
    // leaves it as it is; a change of width moves it with the track at once.
    property real knobAt: index
    Behavior on knobAt {
        NumberAnimation {
            duration: 160
            easing.type: Easing.Bezier
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }
    function xAt(p) {
        return count > 1 ? stopX(0) + (stopX(count - 1) - stopX(0)) * p / (count - 1) : stopX(0);
    }
    // The one path by which a drag, a click, a key or an adjustment changes
    // the value.
    function choose(i) {
        const chosen = KitOverlays.sliderChoose(i, count, selected, enabled);
        if (chosen >= 0)
            picked(stops[chosen].value);
    }

    implicitWidth: 240
    implicitHeight: 40
    opacity: enabled ? 1 : 0.4
    activeFocusOnTab: enabled
    Keys.onLeftPressed: choose(Math.max(index - 1, 0))
    Keys.onRightPressed: choose(Math.min(index + 1, count - 1))

    Accessible.role: Accessible.Slider
    Accessible.name: label
    Accessible.description: value
    Accessible.focusable: enabled
    Accessible.onIncreaseAction: choose(Math.min(index + 1, count - 1))
    Accessible.onDecreaseAction: choose(Math.max(index - 1, 0))

    Item {
        id: track
        objectName: "track"
        width: slider.width
        height: 18
        Accessible.ignored: true

        Rectangle {
            objectName: "groove"
            x: 8
            y: 7
            width: KitOverlays.sliderUsable(slider.width)
            height: 4
            radius: 2
            color: Gate.surface.hover
        }
        Rectangle {
            objectName: "fill"
            x: 8
            y: 7
            width: Math.max(0, slider.stopX(slider.index) - 8)
            height: 4
            radius: 2
            color: Gate.steel[8]
        }
        Repeater {
            model: slider.count
            Rectangle {
                required property int index
                objectName: "dot-" + index
                x: slider.stopX(index) - 3
                y: 6
                width: 6
                height: 6
                radius: 3
                color: index <= slider.index ? Gate.steel[8] : Gate.line.strong
            }
        }
        Rectangle {
            id: knob
            objectName: "knob"
            x: slider.xAt(slider.knobAt) - 8
            y: 1
            width: 16
            height: 16
            radius: 8
            color: Gate.steel[9]
            GateShadow { blur: 1.5; offsetY: 1; color: Qt.rgba(0, 0, 0, 0.7); cornerRadius: 8 }
        }
        MouseArea {
            anchors.fill: parent
            enabled: slider.enabled
            preventStealing: true
            onPressed: mouse => slider.choose(KitOverlays.sliderStopAt(mouse.x, slider.width, slider.count))
            onPositionChanged: mouse => {
                if (pressed)
                    slider.choose(KitOverlays.sliderStopAt(mouse.x, slider.width, slider.count));
            }
        }
    }

    Item {
        objectName: "names"
        y: 25
        width: slider.width
        height: 15
        Accessible.ignored: true
        Repeater {
            model: slider.count
            GateText {
                required property int index
                readonly property bool chosen: index === slider.index
                objectName: "name-" + index
                x: index === 0 ? 0
                    : index === slider.count - 1 ? slider.width - implicitWidth
                    : slider.stopX(index) - implicitWidth / 2
                text: slider.stops[index].name
                textFormat: Text.PlainText
                wrapMode: Text.NoWrap
                font: Gate.uiFont(11.5, chosen ? 500 : 400)
                color: chosen ? Gate.text.primary : Gate.text.tertiary
                MouseArea {
                    anchors.fill: parent
                    enabled: slider.enabled
                    onClicked: slider.choose(parent.index)
                }
            }
        }
    }
}
