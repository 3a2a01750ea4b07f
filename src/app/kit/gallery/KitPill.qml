import QtQuick
import Korvessan
import Korvessan.Kit

// The editor pill in every state, and ready both open and closed; drawn at
// twice its size so its texts can be read back.
Rectangle {
    color: Gate.surface.canvas

    readonly property var pills: [
        { "name": "readingBack", "state": { "kind": "readingBack", "text": "Reading back" } },
        { "name": "working", "state": { "kind": "working", "text": "Cutting scene 4", "progress": 0.4 } },
        { "name": "working-unknown", "state": { "kind": "working", "text": "Answering notes" } },
        { "name": "asks", "state": { "kind": "asks", "count": 1 } },
        { "name": "asks-3", "state": { "kind": "asks", "count": 3 } },
        { "name": "cant", "state": { "kind": "cant", "count": 2 } },
        { "name": "assembling", "state": { "kind": "assembling", "text": "Assembling", "progress": 0.7 } },
        { "name": "cutReady", "state": { "kind": "cutReady", "text": "Cut ready" } },
        { "name": "looking", "state": { "kind": "looking", "count": 4, "total": 12 } },
        { "name": "listening", "state": { "kind": "listening", "count": 2, "total": 5 } },
        { "name": "readyToCut", "state": { "kind": "readyToCut", "text": "Ready to cut" } },
        { "name": "ready", "state": { "kind": "ready" } },
        { "name": "ready-open", "state": { "kind": "ready" }, "open": true },
        { "name": "waiting", "state": { "kind": "waiting" }, "program": "codex" },
        { "name": "readBackReady", "state": { "kind": "readBackReady" } },
        { "name": "stopped", "state": { "kind": "stopped" } },
        { "name": "offline", "state": { "kind": "offline" } },
        { "name": "paused", "state": { "kind": "paused" } },
        { "name": "needsFootage", "state": { "kind": "needsFootage" } },
        { "name": "notSetUp", "state": { "kind": "notSetUp" } }
    ]

    Grid {
        x: 16
        y: 16
        columns: 2
        columnSpacing: 24
        rowSpacing: 12
        Repeater {
            model: parent.parent.pills
            EditorPill {
                required property var modelData
                objectName: "pill-" + modelData.name
                pillState: modelData.state
                open: modelData.open === true
                program: modelData.program || ""
            }
        }
    }
}
