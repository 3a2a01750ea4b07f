import QtQuick
import Korvessan
import Korvessan.Kit

// What the film window shows while a screening runs: one screening stage,
// starting quiet when a surrounding item asks so through its
// `screeningStartsQuiet` (the snapshot scenes do).
Item {
    id: watch
    objectName: "watchThrough"
    required property var view
    // The editor's status popover for the stage's titlebar, from the shell.
    property Component editorPopover

    readonly property bool startsQuiet: {
        for (let p = watch.parent; p; p = p.parent)
            if (p.screeningStartsQuiet !== undefined) return p.screeningStartsQuiet === true
        return false
    }

    ScreeningStage {
        anchors.fill: parent
        view: watch.view
        startsQuiet: watch.startsQuiet
        editorPopover: watch.editorPopover
    }
}
