import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Settings

// The defaults that shape the cut: handles, frame rate, loudness, ducking,
// transitions, then the footage colour group. The loudness target and the
// transition rule live in the shared file, where the tool server reads them.
SettingsPane {
    id: pane
    objectName: "cuttingPane"
    property var app: null
    property bool preview: false
    // The other rooms' groups, which the shell sets in place.
    property var panes: null
    // Read again on every write, so each control shows what is stored.
    property int revision: 0
    readonly property real handles: (revision, Number(prefs.value("handleSeconds")))
    readonly property string frameRate: (revision, String(prefs.value("frameRateForNewFilms")))
    readonly property real loudness: film.loudnessTarget
    readonly property real ducking: (revision, Number(prefs.value("musicDucking")))
    readonly property string transitions: film.transitions
    readonly property bool assemblyExists: film.assemblyExists
    readonly property string handlesDetail: film.handlesDetail

    CuttingPaneModel {
        id: film
        app: pane.app
    }

    SettingsPreferences {
        id: prefs
        onChanged: pane.revision++
    }

    SettingsGroup {
        label: "Reviewing changes"
        width: parent.width
        SettingsRow {
            first: true
            label: "Handles in Play changes"
            detail: pane.handlesDetail
            GateStepper {
                value: pane.handles
                step: 0.5
                minimum: 0
                maximum: 5
                format: v => prefs.seconds(v)
                onChangedTo: v => prefs.setReal("handleSeconds", v)
            }
        }
    }
    SettingsGroup {
        label: "Picture and sound"
        width: parent.width
        SettingsRow {
            first: true
            label: "Frame rate for new films"
            detail: pane.assemblyExists ? "This film's rate was set when the Assembly was built." : ""
            GateSelect {
                objectName: "frameRateSelect"
                options: [{ value: "match", title: "Match footage" }, { value: "23.976", title: "23.976" },
                    { value: "24", title: "24" }, { value: "25", title: "25" }, { value: "29.97", title: "29.97" },
                    { value: "30", title: "30" }, { value: "60", title: "60" }]
                selection: pane.frameRate
                onChosen: v => prefs.set("frameRateForNewFilms", String(v))
            }
        }
        SettingsRow {
            label: "Loudness target"
            GateSelect {
                objectName: "loudnessSelect"
                options: [{ value: -14, title: "\u221214 LUFS · Web" }, { value: -16, title: "\u221216 LUFS · Podcast" },
                    { value: -23, title: "\u221223 LUFS · Broadcast (EBU R128)" },
                    { value: -24, title: "\u221224 LUFS · Broadcast (ATSC A/85)" }]
                selection: pane.loudness
                onChosen: v => prefs.setSharedReal("loudnessTarget", Number(v))
            }
        }
        SettingsRow {
            label: "Music under dialogue"
            detail: "Used when a note doesn’t say. Notes always win."
            GateSelect {
                objectName: "duckingSelect"
                options: [{ value: 3, title: "Duck 3 dB" }, { value: 6, title: "Duck 6 dB" },
                    { value: 9, title: "Duck 9 dB" }, { value: 0, title: "Don’t duck" }]
                selection: pane.ducking
                onChosen: v => prefs.setReal("musicDucking", Number(v))
            }
        }
        SettingsRow {
            label: "Transitions"
            GateSelect {
                objectName: "transitionsSelect"
                options: [{ value: "hard", title: "Hard cuts unless a note asks" },
                    { value: "editor", title: "Editor’s choice" }]
                selection: pane.transitions
                onChosen: v => prefs.setShared("transitions", String(v))
            }
        }
    }
    PanelPlace {
        width: parent.width
        properties: ({ preview: pane.preview })
        sourceComponent: pane.panes ? pane.panes.footageColorGroup : null
    }
}
