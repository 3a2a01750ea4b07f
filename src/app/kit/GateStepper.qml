import QtQuick
import Korvessan.Kit

// A number with "−" and "+" segments after it, stepping within its bounds by
// `Gate.stepped`; the caller formats the readout and stores what it is told
// through changedTo. One accessible element, adjusted by increment and
// decrement with the same clamping as the segments. The segments are buttons
// the keyboard reaches, Tab stopping on each while it can step.
Item {
    id: stepper
    objectName: "gateStepper"
    property real value: 0
    property real minimum: 0
    property real maximum: 10
    property real step: 1
    property var format: v => String(v)
    readonly property string shown: format(value)
    readonly property bool canDecrement: value > minimum
    readonly property bool canIncrement: maximum > value
    signal changedTo(real value)

    function increment() { if (enabled) changedTo(Gate.stepped(value, 1, step, minimum, maximum)); }
    function decrement() { if (enabled) changedTo(Gate.stepped(value, -1, step, minimum, maximum)); }

    implicitWidth: row.implicitWidth
    implicitHeight: 28
    opacity: enabled ? 1 : 0.4

    Accessible.role: Accessible.SpinBox
    Accessible.description: shown
    Accessible.onIncreaseAction: increment()
    Accessible.onDecreaseAction: decrement()

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Gate.surface.sunken
        border.width: 1
        border.color: Gate.over(Gate.line.strong, color)
    }
    Row {
        id: row
        height: parent.height
        GateText {
            objectName: "stepperValue"
            height: parent.height
            leftPadding: 10
            rightPadding: 10
            verticalAlignment: Text.AlignVCenter
            text: stepper.shown
            textFormat: Text.PlainText
            font: Gate.uiFont(12, 500, true)
            color: Gate.text.primary
            Accessible.ignored: true
        }
        Repeater {
            id: segments
            model: [{ name: "stepDown", glyph: "\u2212", direction: -1 }, { name: "stepUp", glyph: "+", direction: 1 }]
            delegate: Item {
                id: segment
                required property var modelData
                required property int index
                objectName: modelData.name
                width: 22
                height: row.height
                enabled: modelData.direction < 0 ? stepper.canDecrement : stepper.canIncrement
                Accessible.ignored: true
                function press() { modelData.direction < 0 ? stepper.decrement() : stepper.increment(); }
                readonly property bool tabStop: enabled
                Keys.onSpacePressed: event => { if (!event.isAutoRepeat) segment.press(); }
                Keys.onReturnPressed: segment.press()
                Keys.onEnterPressed: segment.press()
                // Stepped to its bound the segment can't be pressed: the
                // keyboard goes to the other one rather than out of the stepper.
                onActiveFocusChanged: if (!activeFocus && !enabled) Qt.callLater(segment.handOn)
                function handOn() {
                    const other = segments.itemAt(1 - index);
                    if (!enabled && other && other.enabled) other.forceActiveFocus(Qt.TabFocusReason);
                }
                FocusRing {
                    objectName: "segmentFocus"
                    anchors.margins: 2
                    radius: 5
                }
                Rectangle {
                    width: 1
                    height: parent.height
                    color: Gate.line.subtle
                }
                GateText {
                    objectName: segment.modelData.name + "Glyph"
                    anchors.centerIn: parent
                    text: segment.modelData.glyph
                    textFormat: Text.PlainText
                    font: Gate.uiFont(13, 400)
                    color: Gate.text.tertiary
                    opacity: segment.enabled ? (tap.pressed ? 0.6 : 1) : 0.35
                }
                TapHandler {
                    id: tap
                    onTapped: segment.press()
                }
            }
        }
    }
}
