import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Settings

// "Transcription": the engine new footage is transcribed with, the Whisper
// model, and whether Whisper can run here, with the command that installs
// what is missing.
SettingsGroup {
    id: group
    objectName: "transcriptionGroup"
    property var app: null
    property bool preview: false
    readonly property TranscriptionGroupModel transcription: TranscriptionGroupModel {
        objectName: "transcriptionModel"
        app: group.app
        preview: group.preview
    }
    label: "Transcription"
    note: "Takes already transcribed keep their words. New footage uses this engine."
    // Each time the group comes on screen, the window shown again included,
    // it looks again; the last answer stays until the new one.
    OnScreen {
        item: group
        onAppeared: group.transcription.check()
    }

    SettingsRow {
        objectName: "transcribeWithRow"
        first: true
        label: "Transcribe with"
        detail: group.transcription.engineDetail
        GateSegmented {
            objectName: "transcriptionEngine"
            options: group.transcription.engineOptions
            selection: group.transcription.engine
            onChosen: value => group.transcription.engine = value
        }
    }
    SettingsRow {
        objectName: "whisperModelRow"
        label: "Whisper version"
        detail: group.transcription.modelDetail
        enabled: group.transcription.engine === "whisper"
        GateSelect {
            objectName: "whisperModel"
            options: group.transcription.modelOptions
            selection: group.transcription.model
            onChosen: value => group.transcription.model = value
        }
    }
    SettingsRow {
        objectName: "whisperSetupRow"
        visible: group.transcription.engine === "whisper"
        label: group.transcription.setupLabel
        detail: group.transcription.setupDetail
        GateSpinner {
            objectName: "whisperSpinner"
            visible: group.transcription.setup === "checking"
        }
        GateButton {
            objectName: "whisperCopyCommand"
            visible: group.transcription.setup === "missing" || group.transcription.setup === "needsFFmpeg"
            text: "Copy Command"
            onClicked: group.transcription.copyCommand()
        }
        Chip {
            objectName: "whisperReady"
            visible: group.transcription.setup === "ready"
            text: "Ready"
            style: "ok"
        }
    }
}
