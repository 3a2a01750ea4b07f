import QtQuick
import Korvessan
import Korvessan.Kit

// Chips, keys, avatars, fields, choices and progress, each at rest, selected
// and disabled.
Rectangle {
    color: Gate.surface.ground

    Column {
        x: 20
        y: 20
        spacing: 16

        Row {
            spacing: 8
            Repeater {
                model: ["plain", "director", "agent", "ok", "bad", "label"]
                Chip {
                    required property string modelData
                    objectName: "chip-" + modelData
                    style: modelData
                    text: modelData === "label" ? "Label" : modelData
                }
            }
            Chip { objectName: "chip-icon"; style: "plain"; icon: "lock.fill"; text: "Picture locked" }
            Chip { objectName: "chip-mono"; style: "agent"; mono: true; text: "1:42" }
            Chip { objectName: "chip-label-mono"; style: "label"; mono: true; text: "1:42" }
        }
        Row {
            spacing: 8
            Kbd { objectName: "kbd-one"; text: "K" }
            Kbd { objectName: "kbd-word"; text: "Space" }
            Avatar { objectName: "avatar"; name: "Dana Whitfield"; size: 24 }
            Avatar { objectName: "avatar-one-word"; name: "Director"; size: 24 }
            Avatar { objectName: "avatar-large"; name: "mara ellis jones"; size: 40 }
        }
        Row {
            spacing: 16
            GateFieldBackground { objectName: "field-rest"; width: 140; height: 28 }
            GateFieldBackground { objectName: "field-focused"; width: 140; height: 28; focused: true }
            GateFieldBackground { objectName: "field-error"; width: 140; height: 28; error: true }
        }
        Row {
            spacing: 16
            GateTextArea { objectName: "area-empty"; width: 220; minHeight: 60; placeholder: "Write a note…" }
            GateTextArea {
                objectName: "area-text"
                width: 220
                minHeight: 60
                placeholder: "Write a note…"
                text: "Let it sit on her face a beat longer."
            }
            GateTextArea {
                objectName: "area-long-placeholder"
                width: 220
                minHeight: 56
                placeholder: "0:00 soft intro · 0:32 drums come in · 1:04 the big part"
            }
        }
        Row {
            spacing: 16
            GateSegmented {
                objectName: "segmented"
                options: [{ "value": "cut", "title": "Cut" }, { "value": "notes", "title": "Notes" },
                    { "value": "changes", "title": "Changes" }]
                selection: "notes"
            }
            GateSegmented {
                objectName: "segmented-none"
                options: [{ "value": 1, "title": "One" }, { "value": 2, "title": "Two" }]
                selection: 3
            }
            GateSelect {
                objectName: "select"
                options: [{ "value": "faithful", "title": "Faithful" }, { "value": "free", "title": "Free" }]
                selection: "faithful"
            }
            GateSelect {
                objectName: "select-wide"
                options: [{ "value": "a", "title": "Match the footage" }]
                selection: "a"
                muted: true
                minWidth: 200
            }
            GateSelect { objectName: "select-empty"; options: [{ "value": "a", "title": "A" }]; selection: "b" }
        }
        Row {
            spacing: 20
            GateSwitch { objectName: "switch-off"; width: 150; text: "Film grain" }
            GateSwitch { objectName: "switch-on"; width: 150; text: "Reduce motion"; on: true }
            GateSwitch { objectName: "switch-disabled"; width: 150; text: "Disabled"; on: true; enabled: false; opacity: 0.4 }
        }
        Row {
            spacing: 20
            GateCheck { objectName: "check-off"; text: "Wait for read-back" }
            GateCheck { objectName: "check-on"; text: "Ask before guessing"; on: true }
            GateCheck { objectName: "check-disabled"; text: "Disabled"; enabled: false; opacity: 0.4 }
            RadioDot { objectName: "radio-off" }
            RadioDot { objectName: "radio-on"; on: true }
        }
        Column {
            spacing: 8
            KindPicker { objectName: "kinds" }
            KindPicker { objectName: "kinds-chosen"; kind: "pace"; suggested: "pace" }
            KindPicker { objectName: "kinds-suggested"; kind: "story"; suggested: "sound" }
        }
        Row {
            spacing: 16
            GateProgress { objectName: "progress-none"; width: 120; value: 0 }
            GateProgress { objectName: "progress-half"; width: 120; value: 0.5 }
            GateProgress { objectName: "progress-agent"; width: 120; value: 0.7; agent: true }
            GateProgress { objectName: "progress-over"; width: 120; value: 1.7 }
            GateProgress { objectName: "progress-sweep"; width: 120 }
            GateSpinner { objectName: "spinner" }
        }
    }
}
