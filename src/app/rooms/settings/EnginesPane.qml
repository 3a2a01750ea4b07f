import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Settings

// Every engine the program runs on: what this computer is advised to use,
// who edits, who transcribes, who looks at footage, and the model-routing
// service with its spending limits.
SettingsPane {
    id: pane
    objectName: "enginesPane"
    property var app: null
    property bool preview: false
    // The other rooms' groups, which the shell sets in place.
    property var panes: null
    readonly property var film: app ? app.film : null
    // The services' open key editor takes Escape before the window does.
    readonly property bool cancels: services.cancels
    function cancel() { services.cancel(); }
    readonly property ThisMacGroupModel machine: ThisMacGroupModel {
        objectName: "thisMacModel"
        app: pane.app
        preview: pane.preview
    }
    // The facts are read once each time the pane comes on screen, the
    // window shown again included.
    OnScreen {
        item: pane
        onAppeared: pane.machine.appear()
    }

    SettingsGroup {
        objectName: "thisComputerGroup"
        width: parent.width
        label: "This computer"
        note: "Recommended from this computer\u2019s chip, memory, free space and what\u2019s installed. Nothing changes until you choose."

        // The rows stand from the start, so what the look finds fills them
        // in place instead of pushing the pane down under the pointer.
        SettingsRow {
            objectName: "factsRow"
            first: true
            label: pane.machine.known ? pane.machine.chip : "Looking at this computer\u2026"
            detail: pane.machine.known ? pane.machine.factsDetail : "Memory, free space and what\u2019s installed"
            GateSpinner {
                objectName: "lookingSpinner"
                visible: !pane.machine.known
            }
        }
        Repeater {
            model: pane.machine.known ? pane.machine.missing : []
            delegate: SettingsRow {
                required property var modelData
                objectName: "missingRow"
                label: modelData.label
                detail: modelData.why
                GateButton {
                    objectName: "copyInstall"
                    text: "Copy Command"
                    onClicked: pane.machine.copyCommand(modelData.command)
                }
            }
        }
        SettingsRow {
            objectName: "recommendedRow"
            label: "Recommended"
            detail: pane.machine.recommended
            GateButton {
                objectName: "useRecommended"
                visible: pane.machine.known && pane.machine.differs
                text: "Use Recommended"
                onClicked: pane.machine.use()
            }
            Chip {
                objectName: "inUse"
                visible: pane.machine.known && !pane.machine.differs
                text: "In use"
                style: "ok"
            }
        }
    }
    PanelPlace {
        width: parent.width
        properties: ({ film: pane.film, preview: pane.preview })
        sourceComponent: pane.panes ? pane.panes.whoEditsGroup : null
    }
    TranscriptionGroup {
        width: parent.width
        app: pane.app
        preview: pane.preview
    }
    PanelPlace {
        width: parent.width
        properties: ({ film: pane.film, preview: pane.preview })
        sourceComponent: pane.panes ? pane.panes.footageLookingGroup : null
    }
    ServicesGroups {
        id: services
        objectName: "enginesServices"
        width: parent.width
        film: pane.film
        app: pane.app
        preview: pane.preview
    }
}
