import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Looks

// The house slider for a value in 0…1: a track, its fill and a knob whose
// centre marks the value. A press jumps to the point; a drag follows it.
Item {
    id: slider
    property real value: 0
    property string label
    signal moved(real value)

    implicitHeight: 18
    height: 18
    opacity: enabled ? 1 : 0.4

    // A stop of the kit's tab order; the arrows step it.
    readonly property bool tabStop: enabled
    Keys.onLeftPressed: slider.moved(LookSliders.stepped(slider.value, -0.05))
    Keys.onRightPressed: slider.moved(LookSliders.stepped(slider.value, 0.05))
    FocusRing { radius: 6 }
    Accessible.role: Accessible.Slider
    Accessible.name: label
    Accessible.description: LookSliders.spoken(value)
    Accessible.onIncreaseAction: slider.moved(LookSliders.stepped(slider.value, 0.05))
    Accessible.onDecreaseAction: slider.moved(LookSliders.stepped(slider.value, -0.05))

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 4
        radius: 2
        color: Gate.surface.hover
    }
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: LookSliders.fillWidth(slider.value, slider.width)
        height: 4
        radius: 2
        color: Gate.steel[8]
    }
    Rectangle {
        objectName: "knob"
        x: LookSliders.knobX(slider.value, slider.width)
        anchors.verticalCenter: parent.verticalCenter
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
        onPressed: (mouse) => slider.moved(LookSliders.valueAt(mouse.x, slider.width))
        onPositionChanged: (mouse) => { if (pressed) slider.moved(LookSliders.valueAt(mouse.x, slider.width)) }
    }
}
