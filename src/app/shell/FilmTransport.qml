import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Runs

// The row under the picture: play, the time, the scene strip with its marks,
// the note tools and the watch buttons. Its keys belong to the command layer.
Item {
    id: transport
    objectName: "filmTransport"
    required property var view
    property var marks: undefined
    property bool showsMarkButton: true
    property bool tall: false
    property bool showsWatch: true
    readonly property var s: view.stage
    readonly property bool offersRange: showsMarkButton && !s.looksBack && !s.highlightShown
    // The hover rule uses the highlight as it was last drawn.
    property bool highlightWhenDrawn: s.highlightShown
    implicitHeight: row.implicitHeight + 22
    height: implicitHeight

    Row {
        id: row
        x: 24
        y: 6
        width: parent.width - 48
        spacing: 12

        GateButton {
            id: play
            objectName: "playButton"
            anchors.verticalCenter: parent.verticalCenter
            kind: "normal"
            iconOnly: true
            icon: transport.s.playing ? "pause.fill" : "play.fill"
            readonly property string help: transport.s.playHelp
            onClicked: transport.view.togglePlayback()
        }
        TimecodeLabel {
            id: timecode
            objectName: "timecode"
            anchors.verticalCenter: parent.verticalCenter
            time: transport.s.position || 0
            total: transport.s.length || 0
            fps: transport.s.fps || 24
            showsFrames: transport.s.showsFrames || false
        }
        SceneStrip {
            id: strip
            objectName: "sceneStrip"
            anchors.verticalCenter: parent.verticalCenter
            // The row leaves out a hidden item and the space beside it, so the
            // strip takes that room and the row keeps its 24 at either end.
            readonly property int gaps: 2 + (tools.visible ? 1 : 0) + (watch.visible ? 1 : 0)
            width: Math.max(80, row.width - play.width - timecode.width - tools.width - watch.width - row.spacing * gaps)
            scenes: transport.view.stripScenes
            duration: transport.s.length || 0
            playhead: transport.s.position || 0
            marks: transport.marks !== undefined ? transport.marks : transport.view.stripMarks
            range: transport.view.stripRange
            tall: transport.tall
            showsNames: true
            // Without stretches (no note tools, looking back, a highlight
            // shown) every drag only seeks, Shift and Alt held or not.
            offersRange: transport.offersRange
            rangeEditable: transport.offersRange && transport.s.rangeEditable
            drawsOnDrag: transport.offersRange && transport.s.drawingStretch
            onSeekAsked: (time) => transport.view.seekFromStrip(time)
            onRangeAsked: (lower, upper) => transport.view.dragRange(lower, upper)
            onRangeEnded: (drawn) => transport.view.finishStretch(drawn)
            onMenuAsked: (scene, index, x, y) => {
                sceneMenu.entries = transport.view.sceneMenu(scene.id)
                sceneMenu.popup()
            }
            HoverHandler {
                onHoveredChanged: if (hovered && transport.highlightWhenDrawn) transport.view.endStripHighlight()
            }
            NativeMenuItems {
                id: sceneMenu
                onChosen: (id, child) => transport.view.chooseMenu(id, child)
            }
        }
        NoteTools {
            id: tools
            anchors.verticalCenter: parent.verticalCenter
            visible: transport.showsMarkButton
            width: visible ? implicitWidth : 0
            view: transport.view
        }
        Row {
            id: watch
            objectName: "watchButtons"
            anchors.verticalCenter: parent.verticalCenter
            visible: transport.showsWatch
            width: visible ? implicitWidth : 0
            spacing: 8
            GateButton {
                objectName: "playChanges"
                visible: transport.s.showsPlayChanges
                kind: "ghost"
                text: "Play changes"
                readonly property string help: transport.s.playChangesHelp
                onClicked: transport.view.playChanges()
            }
            GateButton {
                objectName: "watchThrough"
                kind: "ghost"
                text: "Watch through"
                readonly property string help: transport.s.watchThroughHelp
                onClicked: transport.view.watchThrough()
            }
        }
    }
}
