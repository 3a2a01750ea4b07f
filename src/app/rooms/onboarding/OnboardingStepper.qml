import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Onboarding

// The titlebar's two step pills while a new film is set up.
Row {
    id: stepper
    objectName: "onboardingStepper"
    required property var film
    spacing: 6
    Accessible.role: Accessible.Grouping
    Accessible.name: "Steps"

    OnboardingStepsView {
        id: steps
        film: stepper.film
    }

    Repeater {
        model: steps.pills
        delegate: Row {
            id: entry
            required property var modelData
            required property int index
            spacing: 6
            // The bar between the pills.
            Rectangle {
                visible: entry.index > 0
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 1
                color: Gate.line.strong
            }
            Rectangle {
                id: pill
                objectName: "stepPill" + (entry.index + 1)
                readonly property var facts: entry.modelData
                readonly property string help: facts.help
                readonly property bool current: facts.state === "current"
                anchors.verticalCenter: parent.verticalCenter
                width: label.implicitWidth + 16
                height: 24
                radius: 12
                color: current ? Gate.surface.raised : "transparent"
                border.color: Gate.over(current ? Gate.line.subtle : "transparent", color)
                border.width: current ? 1 : 0
                Accessible.role: Accessible.Button
                Accessible.name: facts.accessible

                Row {
                    id: label
                    x: 6
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 7
                    Rectangle {
                        width: 16
                        height: 16
                        radius: 8
                        anchors.verticalCenter: parent.verticalCenter
                        color: pill.facts.state === "current" ? Gate.steel[9]
                             : pill.facts.state === "done" ? Gate.surface.hover : "transparent"
                        border.color: pill.facts.state === "notYet" ? Gate.line.strong : "transparent"
                        border.width: pill.facts.state === "notYet" ? 1 : 0
                        KitIcon {
                            objectName: "stepDoneMark"
                            visible: pill.facts.state === "done"
                            anchors.centerIn: parent
                            symbol: "checkmark"
                            pixels: 7.5
                            font.weight: Font.Bold
                            color: Gate.text.primary
                        }
                        GateText {
                            visible: pill.facts.state !== "done"
                            anchors.centerIn: parent
                            text: pill.facts.number
                            textFormat: Text.PlainText
                            font: Gate.uiFont(10, 600, true)
                            color: pill.facts.state === "current" ? Gate.steel[1] : Gate.text.tertiary
                        }
                    }
                    GateText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: pill.facts.title
                        textFormat: Text.PlainText
                        font: Gate.uiFont(12, 500, false)
                        color: pill.facts.state === "current" ? Gate.text.primary
                             : pill.facts.state === "done" ? Gate.text.secondary : Gate.text.disabled
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: pill.facts.clickable
                    cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: steps.press(entry.index)
                }
            }
        }
    }
}
