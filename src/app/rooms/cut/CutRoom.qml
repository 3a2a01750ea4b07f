import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Shell
import Korvessan.Changes
import Korvessan.Notes
import Korvessan.Cut

// The room where the director watches the cut and gives notes: the stage on
// the left, the 380-point side on the right with a hairline on its leading
// edge, the reel of changes over both (reaching 52 points up over the
// titlebar) while it is open; the accept-all question is the window's one
// alert. The room holds the keyboard and takes it back whenever an overlay
// that held it ends.
Item {
    id: room
    objectName: "cutRoom"
    // The film window's view of the film.
    required property var view
    readonly property var film: view.film
    readonly property CutRoomView cut: CutRoomView { film: room.film }
    // Other rooms' panels the room shows, which the shell sets in place: the
    // stages that take the picture's place, the layer boxes are drawn on,
    // the side's sheet and cutting panel, and the reel of changes.
    property Component compareStage
    property Component optionsStage
    property Component lockStage
    property Component graphicStage
    property Component regionLayer
    property Component notesSheet
    property Component cuttingPanel
    property Component changesReel
    // The picture's place in the room, for layers drawn over it; empty while
    // the film stage is not showing.
    property rect pictureRect: Qt.rect(0, 0, 0, 0)
    readonly property bool focused: activeFocus

    // A text field or note editor holds the keyboard: single keys type.
    readonly property bool textHasFocus: {
        const item = Window.activeFocusItem
        return item !== null && item !== undefined && item.hasOwnProperty("cursorPosition")
    }

    focus: true
    Component.onCompleted: {
        room.shownComparing = room.comparingNoteID
        room.shownStage = room.stage
        room.underStage = room.stage === "lockScenes" ? "film" : room.stage
        lockLayer.wanted = room.stage === "lockScenes"
        room.forceActiveFocus()
    }
    Keys.onPressed: (event) => {
        event.accepted = room.cut.key(event.key, event.text, event.modifiers, event.isAutoRepeat, room.textHasFocus)
    }
    Component.onDestruction: cut.leave()

    Connections {
        target: room.cut
        function onTakeFocus() { room.forceActiveFocus() }
    }
    // A panel or alert of the desktop that ends may leave the keyboard on
    // the window itself or on nothing at all; then the room takes it back,
    // so Space after closing one still plays.
    Connections {
        target: room.Window.window
        function onActiveFocusItemChanged() { Qt.callLater(room.reclaimKeyboard) }
        function onActiveChanged() { Qt.callLater(room.reclaimKeyboard) }
    }
    function reclaimKeyboard() {
        const window = room.Window.window
        if (!window || !window.active || !room.visible) return
        const item = window.activeFocusItem
        if (item === null || item === window.contentItem) room.forceActiveFocus()
    }

    // The animations, on the glide: the reel fades in and out over the
    // room, and a comparison of options that opens or closes fades its stage
    // in. A change of the note that moves no stage moves nothing. The
    // comparison of two cuts comes in on the settle. The lock stage comes
    // and goes in the motion its change was made with ("Lock scenes" and
    // Done glide), fading over the stage it covers, or at once (Escape).
    readonly property string comparingNoteID: cut.comparingNoteID
    readonly property string stage: cut.stage
    // What the room last showed, set as it is made: a binding would follow
    // the change before it is looked at.
    property string shownComparing
    property string shownStage
    // The stage the loader shows: while the lock stage stands over it, the
    // one it covers.
    property string underStage
    onComparingNoteIDChanged: Qt.callLater(room.stageMoved)
    onStageChanged: Qt.callLater(room.stageMoved)
    function stageMoved() {
        const comparingMoved = room.comparingNoteID !== room.shownComparing
        const kindMoved = room.stage !== room.shownStage
        const was = room.shownStage
        room.shownComparing = room.comparingNoteID
        room.shownStage = room.stage
        const locking = room.stage === "lockScenes"
        if (!locking) room.underStage = room.stage
        if (kindMoved && (locking || was === "lockScenes")) {
            const motion = room.cut.stageMotion
            lockLayer.show(locking, motion)
            // The stage it covers stays as it was.
            if (locking) return
            // What it leaves for fades in under it.
            if (motion !== "" && room.stage !== "compareCuts") {
                room.fadeStage(motion)
                return
            }
        }
        const comparingCuts = kindMoved && room.stage === "compareCuts"
        if (comparingCuts || (comparingMoved && kindMoved)) room.fadeStage(comparingCuts ? "settle" : "glide")
    }
    function fadeStage(motion) {
        stageFade.motion = motion
        stageFade.refresh()
        stageFade.restart()
    }

    // The stage area.
    Item {
        id: stageArea
        objectName: "cutStageArea"
        width: room.width - side.width
        height: room.height

        Rectangle {
            objectName: "stageCanvas"
            anchors.fill: parent
            visible: room.cut.watchingCut || room.cut.reelOpen
            color: Gate.surface.canvas
        }
        Loader {
            id: stageLoader
            objectName: "stageLoader"
            anchors.fill: parent
            visible: !room.cut.watchingCut && !room.cut.reelOpen
            // Wholly covered by the lock stage, it is let go.
            active: visible && !lockLayer.covers
            sourceComponent: ({
                "compareCuts": room.compareStage,
                "options": room.optionsStage,
                "graphic": room.graphicStage
            })[room.underStage] || filmStage
            MotionAnimation {
                id: stageFade
                motion: "glide"
                target: stageLoader
                property: "opacity"
                from: 0
                to: 1
            }
        }
        // The lock stage, over the stage it takes the place of; made while
        // it is wanted or still fading out.
        Loader {
            id: lockLayer
            objectName: "lockLayer"
            anchors.fill: parent
            property bool wanted: false
            readonly property bool covers: wanted && !lockFade.running
            active: wanted || lockFade.running
            visible: active && !room.cut.watchingCut && !room.cut.reelOpen
            sourceComponent: room.lockStage
            function show(on, motion) {
                lockFade.stop()
                wanted = on
                if (motion === "") {
                    opacity = 1
                    return
                }
                lockFade.motion = motion
                lockFade.refresh()
                lockFade.from = on ? 0 : opacity
                lockFade.to = on ? 1 : 0
                lockFade.start()
            }
            MotionAnimation {
                id: lockFade
                motion: "glide"
                target: lockLayer
                property: "opacity"
            }
        }
    }

    Component {
        id: filmStage
        FilmStage {
            view: room.view
            marks: room.cut.stageMarks
            showsMarkButton: room.cut.showsMarkButton
            tallStrip: false
            showsWatch: true
            overlay: Component {
                Item {
                    id: over
                    // Where the picture sits in the room.
                    function place() {
                        const p = over.mapToItem(room, 0, 0)
                        room.pictureRect = Qt.rect(p.x, p.y, over.width, over.height)
                    }
                    onWidthChanged: place()
                    onHeightChanged: place()
                    onXChanged: place()
                    onYChanged: place()
                    Component.onCompleted: place()
                    Component.onDestruction: room.pictureRect = Qt.rect(0, 0, 0, 0)
                    // The layer on which boxes for notes are drawn.
                    Loader {
                        id: regionSlot
                        objectName: "regionSlot"
                        anchors.fill: parent
                        property size pictureSize: Qt.size(width, height)
                        property var film: room.film
                        property var view: room.view
                        sourceComponent: room.regionLayer
                    }
                }
            }
        }
    }

    // The side.
    Rectangle {
        id: side
        objectName: "cutSide"
        x: room.width - width
        width: 380
        height: room.height
        color: Gate.surface.ground
        Loader {
            id: sideLoader
            objectName: "sideLoader"
            x: 1
            width: parent.width - 1
            height: parent.height
            sourceComponent: room.cut.side === "cutting" ? room.cuttingPanel : room.notesSheet
        }
        HairlineBorder { leadingEdge: true }
    }

    // The reel of changes over everything, 52 points above the room's top.
    MotionPresence {
        id: reelLayer
        objectName: "reelLayer"
        z: 5
        y: -52
        width: room.width
        height: room.height + 52
        visible: shown || leaving
        motion: "glide"
        shown: room.cut.reelOpen
        sourceComponent: room.changesReel
    }

    CutKeyCommands {
        cut: room.cut
        // The failed turnover's Ctrl+R retries instead.
        replyOn: !(sideLoader.item && sideLoader.item.failed === true)
    }
}
