import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Settings

// A value with "−" and "+" either side, stepping within its bounds; the
// arithmetic is the kit's stepper rule.
Row {
    id: stepper
    objectName: "settingsStepper"
    property real value: 0
    property real step: 1
    property real minimum: 0
    property real maximum: 10
    property string shown: String(value)
    signal changedTo(real value)
    spacing: 6

    SettingsPreferences { id: rule }

    GateButton {
        objectName: "stepDown"
        kind: "ghost"
        size: "small"
        text: "\u2212"
        enabled: stepper.value > stepper.minimum
        Accessible.name: "Decrease"
        onClicked: stepper.changedTo(rule.stepped(stepper.value, -1, stepper.step, stepper.minimum, stepper.maximum))
    }
    Text {
        objectName: "stepperValue"
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        horizontalAlignment: Text.AlignHCenter
        text: stepper.shown
        textFormat: Text.PlainText
        font: Gate.uiFont(12.5, 500)
        color: Gate.text.primary
    }
    GateButton {
        objectName: "stepUp"
        kind: "ghost"
        size: "small"
        text: "+"
        enabled: stepper.value < stepper.maximum
        Accessible.name: "Increase"
        onClicked: stepper.changedTo(rule.stepped(stepper.value, 1, stepper.step, stepper.minimum, stepper.maximum))
    }
}
