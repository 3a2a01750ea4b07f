import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Settings

// What happens at launch, playback, crash reports and the interface's look,
// then the version line. Every control writes its preference at once.
SettingsPane {
    id: pane
    objectName: "generalPane"
    property bool preview: false
    property int revision: 0
    function stored(key) { return (revision, prefs.value(key)); }

    SettingsPreferences {
        id: prefs
        onChanged: pane.revision++
    }
    GeneralPaneModel {
        id: general
        preview: pane.preview
    }
    // The outputs are read again each time the pane comes on screen: a
    // device plugged in while the window was closed shows when it opens.
    OnScreen {
        item: pane
        onAppeared: general.listOutputs()
    }

    SettingsGroup {
        objectName: "startGroup"
        label: "Start"
        width: parent.width
        SettingsRow {
            first: true
            label: "When Korvessan opens"
            GateSelect {
                options: [{ value: "lastFilm", title: "Reopen the last film" }, { value: "films", title: "Show Films" },
                    { value: "newFilm", title: "Start a new film" }]
                selection: pane.stored("whenOpening")
                onChosen: v => prefs.set("whenOpening", String(v))
            }
        }
        SettingsRow {
            label: "Show Films when no film is open"
            GateSwitch {
                on: pane.stored("showFilmsWhenEmpty") === true
                onToggled: v => prefs.set("showFilmsWhenEmpty", v)
            }
        }
        SettingsRow {
            visible: general.updatesShown
            label: "Check for updates automatically"
            detail: "Once a day. Korvessan tells you when a new version is out; your package manager installs it."
            GateSwitch {
                on: general.checksForUpdates
                onToggled: v => general.setChecksForUpdates(v)
            }
        }
    }
    SettingsGroup {
        label: "Playback"
        width: parent.width
        SettingsRow {
            first: true
            label: "Start screenings full screen"
            GateSwitch {
                on: pane.stored("screeningFullScreen") === true
                onToggled: v => prefs.set("screeningFullScreen", v)
            }
        }
        SettingsRow {
            label: "Hide controls while watching after"
            GateSelect {
                options: [{ value: 1, title: "1 second" }, { value: 2, title: "2 seconds" },
                    { value: 4, title: "4 seconds" }, { value: 0, title: "Never" }]
                selection: Number(pane.stored("hideControlsAfter"))
                onChosen: v => prefs.setReal("hideControlsAfter", Number(v))
            }
        }
        SettingsRow {
            label: "Audio output"
            GateSelect {
                objectName: "audioOutputSelect"
                options: general.outputs
                selection: String(pane.stored("audioOutput"))
                onChosen: v => prefs.set("audioOutput", String(v))
            }
        }
    }
    SettingsGroup {
        visible: general.reportsShown
        label: "Reports"
        width: parent.width
        SettingsRow {
            first: true
            label: "Send crash reports"
            detail: "When Korvessan crashes, freezes or hits an error, a report goes to its developer so it can be fixed. It has what Korvessan was doing and its error messages, with your name taken out of file paths. Never your footage."
            GateSwitch {
                on: general.sendsReports
                onToggled: v => general.setSendsReports(v)
            }
        }
    }
    SettingsGroup {
        label: "Look"
        width: parent.width
        SettingsRow {
            first: true
            label: "Film grain"
            detail: "A fine texture over the interface. Never drawn over the picture."
            GateSwitch {
                on: pane.stored("filmGrain") === true
                onToggled: v => prefs.set("filmGrain", v)
            }
        }
        SettingsRow {
            label: "Reduce motion"
            detail: "Replaces shimmer and sweeps with fades."
            GateSelect {
                options: [{ value: "system", title: "Follow system" }, { value: "on", title: "On" },
                    { value: "off", title: "Off" }]
                selection: String(pane.stored("reduceMotion"))
                onChosen: v => prefs.set("reduceMotion", String(v))
            }
        }
    }
    // The version line stands 14 below the last group.
    Item {
        width: 1
        height: 14
    }
    GateText {
        objectName: "versionLine"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: general.versionLine
        textFormat: Text.PlainText
        font: Gate.uiFont(11.5, 400)
        color: Gate.text.tertiary
    }
}
