import QtQuick
import Korvessan
import Korvessan.Kit

// The scene strip, normal and tall: a changed, a locked and a narrow locked
// scene, a passage, marks of every kind, a stretch and the playhead. Each
// strip is its own host: it takes the seeks and stretches it asks for and
// writes them in its log (for the gesture tests).
Rectangle {
    id: root
    color: Gate.surface.ground

    readonly property var scenes: [
        { "id": "s1", "number": 1, "title": "Kitchen", "start": 0, "end": 12, "art": "night", "changed": true },
        { "id": "s2", "number": 2, "title": "Hallway", "start": 12, "end": 20, "art": "room", "locked": true },
        { "id": "p1", "number": 0, "title": "", "start": 20, "end": 22, "art": "room", "passage": true },
        { "id": "s3", "number": 3, "title": "The long drive home", "start": 22, "end": 40, "art": "dusk" },
        { "id": "s4", "number": 4, "title": "Porch", "start": 40, "end": 41.5, "art": "day", "locked": true },
        { "id": "s5", "number": 5, "title": "Gate", "start": 41.5, "end": 42.5, "art": "hands" },
        { "id": "s6", "number": 6, "title": "Ending", "start": 42.5, "end": 60, "art": "day", "changed": true }
    ]
    readonly property var marks: [
        { "id": "m1", "time": 5, "kind": "director" },
        { "id": "m2", "time": 14, "kind": "outside" },
        { "id": "m3", "time": 33, "kind": "editor" },
        { "id": "m4", "time": 50, "kind": "director", "fresh": true }
    ]

    component Host: SceneStrip {
        id: host
        property string log: ""
        function note(line) { log = log === "" ? line : log + ";" + line; }
        scenes: root.scenes
        marks: root.marks
        duration: 60
        onSeekAsked: time => { playhead = time; note("seek " + time.toFixed(3)); }
        onRangeAsked: (lower, upper) => { range = [lower, upper]; note("range " + lower.toFixed(3) + " " + upper.toFixed(3)); }
        onRangeEnded: drawn => note("end " + drawn)
        onCursorNameChanged: note("cursor " + cursorName)
        GateText { objectName: host.objectName + "-log"; visible: false; text: host.log; textFormat: Text.PlainText }
    }

    Host {
        objectName: "strip-normal"
        x: 20
        y: 20
        width: 860
        playhead: 30
        range: [24, 30]
        rangeEditable: true
        showsNames: true
    }
    Host {
        objectName: "strip-tall"
        x: 20
        y: 84
        width: 860
        tall: true
        duration: 64
        playhead: 63
        showsNames: true
    }
    // No scenes: time runs linearly, 10 points a second; a stretch whose
    // edges stand 12 points apart.
    Host {
        objectName: "strip-narrow"
        x: 20
        y: 168
        width: 600
        scenes: []
        marks: []
        range: [10, 11.2]
        rangeEditable: true
    }
    Host {
        objectName: "strip-draw"
        x: 20
        y: 232
        width: 860
        showsNames: false
        drawsOnDrag: true
        range: [30, 40]
        rangeEditable: true
    }
    // Only seeks: no stretch handler.
    SceneStrip {
        id: seekOnly
        objectName: "strip-seek"
        property string log: ""
        x: 20
        y: 296
        width: 860
        scenes: root.scenes
        duration: 60
        range: [24, 30]
        rangeEditable: true
        onSeekAsked: time => log = log === "" ? "seek " + time.toFixed(3) : log + ";seek " + time.toFixed(3)
        GateText { objectName: "strip-seek-log"; visible: false; text: seekOnly.log; textFormat: Text.PlainText }
    }
}
