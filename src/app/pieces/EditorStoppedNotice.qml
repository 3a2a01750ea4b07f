import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// The editor's run on this turnover failed: why, when, and what gets past it.
Notice {
    id: notice
    objectName: "editorStoppedNotice"
    required property var cutting
    property var stopped: null
    tone: "error"
    inset: true
    Accessible.role: Accessible.Grouping
    Accessible.name: stop.heading

    EditorStopModel {
        id: stop
        film: notice.cutting.film
        inTurnover: true
    }
    Component.onCompleted: stop.announce()

    // The icon and the heading 8 apart, then a spacer with 8 on either side
    // and the time at the row's end.
    Item {
        width: parent.width
        height: Math.max(heading.height, time.height)
        KitIcon {
            y: 2.5
            symbol: "exclamationmark.triangle"
            pixels: 11
            font.weight: Font.Medium
            color: Gate.state.alert
        }
        GateText {
            id: heading
            objectName: "editorStoppedTitle"
            x: 19
            width: parent.width - 19 - time.width - 8 - 8
            text: stop.heading
            wrapMode: Text.Wrap
            font: Gate.uiFont(13, 600)
            color: Gate.text.primary
            lineHeight: 17.55
        }
        GateText {
            id: time
            objectName: "editorStoppedTime"
            anchors.right: parent.right
            text: stop.time
            font: Gate.uiFont(12, 400, true)
            color: Gate.text.tertiary
            lineHeight: 17.4
        }
    }
    EditorStopBody {
        objectName: "editorStoppedDetail"
        width: parent.width
        visible: text !== ""
        text: stop.body
        mono: stop.mono
        program: stop.program
    }
    EditorStopActions {
        stop: stop
        small: false
    }
}
