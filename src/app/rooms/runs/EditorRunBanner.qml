import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Runs

// Under the titlebar: a run paused when Korvessan quit, or a failed run the
// cut room isn't already showing; nothing otherwise.
Item {
    id: slot
    objectName: "editorRunBanner"
    required property var film
    readonly property bool showing: banner.kind !== ""
    height: showing ? 36 : 0
    visible: showing

    EditorRunBannerModel {
        id: banner
        film: slot.film
    }
    EditorStopModel {
        id: stop
        film: slot.film
        source: banner.kind === "paused" ? "pausedByQuit" : "current"
        inTurnover: false
    }
    Banner {
        width: slot.width
        icon: banner.icon
        title: banner.title
        detail: banner.detail
        alert: banner.kind === "failed"
        EditorStopActions {
            stop: stop
            small: true
        }
    }
}
