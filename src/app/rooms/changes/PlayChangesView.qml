import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Shell
import Korvessan.Changes
import Korvessan.Notes

// The full-window player of a cut's changes: the picture, what is on screen
// named over it, a top bar in the titlebar's place and a floating dock with
// the transport, the change's strip and the decision on it, or the end card
// once the reel has run out. The dock fades while the reel plays and the
// pointer rests.
Rectangle {
    id: root
    objectName: "playChangesView"
    // The film window's view of the film: its player, pill and program.
    required property var view
    // Seconds; the idle check reads it, so tests can step it.
    property var clock: function () { return Gate.clock() }
    property bool dockVisible: true
    property real lastMove: clock()

    readonly property ReelView reel: ReelView { film: root.view.film }
    readonly property bool reelPlaying: reel.playingChanges
    readonly property var fitted: reel.fit(width, height)
    readonly property var decision: reel.decision
    readonly property var line: reel.line
    readonly property bool hasLine: line !== undefined && line !== null
    readonly property bool offersDecision: decision.kind !== "none"

    color: Gate.surface.canvas
    Accessible.role: Accessible.Grouping
    Accessible.name: reel.status
    // The accessibility status, also where the item tree can read it.
    readonly property string title: reel.status

    function moved() {
        lastMove = clock()
        if (!dockVisible) dockVisible = true
    }
    // One pass of the idle check: a playing reel hides the dock after 2 s at rest.
    function checkIdle() {
        if (reel.playing && !reel.isPreview && clock() - lastMove > 2.0 && dockVisible) dockVisible = false
    }

    HoverHandler {
        onPointChanged: root.moved()
        onHoveredChanged: root.moved()
    }
    Timer {
        objectName: "idleCheck"
        interval: 500
        repeat: true
        running: root.visible
        onTriggered: root.checkIdle()
    }


    // The picture, centred.
    Item {
        objectName: "reelPicture"
        x: root.fitted.x
        y: root.fitted.y
        width: root.fitted.width
        height: root.fitted.height
        clip: true
        PictureView {
            anchors.fill: parent
            player: root.reel.isPreview ? null : root.view.player
            still: root.reel.still
            aspect: root.reel.aspect
        }
    }

    // What is on screen; never animated.
    Item {
        id: tag
        objectName: "reelTag"
        visible: root.reelPlaying
        x: 24
        y: 76
        width: tagRow.implicitWidth + 16
        height: tagRow.implicitHeight + 12
        Accessible.role: Accessible.StaticText
        Accessible.name: root.reel.tagAccessible
        GlassBackground {
            anchors.fill: parent
            radius: 6
        }
        Row {
            id: tagRow
            x: 8
            y: 6
            spacing: 7
            PrismFill {
                visible: !root.reel.inHandle
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 2
            }
            GateText {
                objectName: "tagText"
                text: root.reel.tag
                textFormat: Text.PlainText
                font: Gate.font.timecodeSmall
                color: Gate.text.primary
            }
        }
    }

    // The dock.
    Item {
        id: dock
        objectName: "reelDock"
        width: root.reel.dockWidth(root.width)
        height: dockColumn.implicitHeight + 18
        x: (root.width - width) / 2
        y: root.height - 24 - height
        opacity: root.dockVisible || !root.reelPlaying ? 1 : 0
        MotionBehavior on opacity {
            motion: "settle"
        }
        GlassBackground {
            anchors.fill: parent
            radius: 16
        }
        Column {
            id: dockColumn
            x: 14
            y: 10
            width: parent.width - 26
            spacing: 6

            // Top row: the playing answer's mark and sentence, the dots and the counter.
            Item {
                objectName: "reelTop"
                visible: root.reelPlaying
                width: parent.width
                height: Math.max(topLead.implicitHeight, 20)
                Row {
                    id: topLead
                    x: 4
                    spacing: 10
                    // At least 8 points of space, with the row's 10 either side, before the dots.
                    width: Math.max(0, parent.width - 4 - 28 - topTail.width)
                    anchors.verticalCenter: parent.verticalCenter
                    GemMark {
                        objectName: "reelGem"
                        visible: root.hasLine && root.line.unasked
                        anchors.verticalCenter: parent.verticalCenter
                        size: 7
                        solid: true
                    }
                    Chip {
                        objectName: "reelChip"
                        visible: root.hasLine && !root.line.unasked
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.hasLine ? root.line.number : ""
                        style: "director"
                        mono: true
                    }
                    // The scene in the primary colour, then the change in the secondary, on one line.
                    RunsText {
                        objectName: "reelSentence"
                        visible: root.hasLine
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(0, topLead.width - x)
                        // One line, a longer sentence ending in an ellipsis.
                        lineCap: 1
                        font: Gate.uiFont(13, Font.Normal)
                        runs: root.hasLine ? [{ "text": root.line.title, "color": Gate.text.primary, "font": Gate.uiFont(13, Font.Medium) },
                                              { "text": root.line.summary, "color": Gate.text.secondary }]
                                           : []
                    }
                }
                Row {
                    id: topTail
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Row {
                        objectName: "reelDots"
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Accessible.ignored: true
                        Repeater {
                            model: root.reel.dots
                            delegate: Rectangle {
                                required property var modelData
                                width: 18
                                height: 3
                                radius: 1.5
                                color: modelData.tone === "now" ? Gate.text.primary
                                     : modelData.tone === "before" ? Gate.steel[7] : Gate.surface.hover
                            }
                        }
                    }
                    GateText {
                        objectName: "reelCounter"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.reel.counter
                        textFormat: Text.PlainText
                        font: Gate.font.mono
                        color: Gate.text.tertiary
                    }
                }
            }

            // Controls row.
            Row {
                objectName: "reelControls"
                visible: root.reelPlaying
                spacing: 10
                GateButton {
                    objectName: "previousChange"
                    anchors.verticalCenter: parent.verticalCenter
                    readonly property string help: "Previous change (←)"
                    kind: "ghost"
                    iconOnly: true
                    icon: "backward.fill"
                    Accessible.name: "Previous change"
                    onClicked: root.reel.previousChange()
                }
                GateButton {
                    objectName: "playPause"
                    anchors.verticalCenter: parent.verticalCenter
                    readonly property string help: root.reel.playing ? "Pause (Space)" : "Play (Space)"
                    kind: "ghost"
                    iconOnly: true
                    icon: root.reel.playing ? "pause.fill" : "play.fill"
                    iconPixels: 16
                    Accessible.name: root.reel.playing ? "Pause" : "Play"
                    onClicked: root.reel.togglePlayback()
                }
                GateButton {
                    objectName: "nextChange"
                    anchors.verticalCenter: parent.verticalCenter
                    readonly property string help: "Next change (→)"
                    kind: "ghost"
                    iconOnly: true
                    icon: "forward.fill"
                    Accessible.name: "Next change"
                    onClicked: root.reel.nextChange()
                }
                TimecodeLabel {
                    objectName: "reelTime"
                    anchors.verticalCenter: parent.verticalCenter
                    time: root.reel.time
                    total: root.reel.total
                    fps: root.reel.fps
                }
                ChangeStrip {
                    anchors.verticalCenter: parent.verticalCenter
                    reel: root.reel
                    // What the row leaves over, never under the strip's least.
                    width: Math.max(120, dockColumn.width - x - trailing.width - 10)
                }
                Row {
                    id: trailing
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    GateText {
                        objectName: "handleText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.reel.handleText
                        textFormat: Text.PlainText
                        font: Gate.font.small
                        color: Gate.text.tertiary
                        maximumLineCount: 1
                    }
                    GateButton {
                        objectName: "replyButton"
                        visible: root.offersDecision
                        anchors.verticalCenter: parent.verticalCenter
                        readonly property string help: "Reply (Ctrl+R)"
                        kind: "ghost"
                        size: "small"
                        icon: "arrowshape.turn.up.left"
                        iconPixels: 10
                        iconWeight: Font.DemiBold
                        text: "Reply"
                        onClicked: root.reel.reply()
                    }
                    // The decision.
                    StatusOKLabel {
                        objectName: "doneLabel"
                        visible: root.decision.kind === "done"
                        anchors.verticalCenter: parent.verticalCenter
                        leftPadding: 8
                        rightPadding: 8
                        title: root.decision.doneText
                    }
                    Chip {
                        objectName: "reopenedChip"
                        visible: root.decision.kind === "reopened"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Reopened"
                        style: "director"
                    }
                    GateButton {
                        id: acceptButton
                        objectName: "acceptButton"
                        visible: root.decision.kind === "accept"
                        anchors.verticalCenter: parent.verticalCenter
                        readonly property string help: "Accept (Y)"
                        kind: "steel"
                        icon: "checkmark"
                        text: "Accept"
                        Accessible.name: root.decision.acceptLabel
                        onClicked: root.reel.accept()
                    }
                    Repeater {
                        model: root.decision.kind === "options" ? root.decision.options : []
                        delegate: GateButton {
                            required property string modelData
                            objectName: "useOption" + modelData
                            anchors.verticalCenter: parent.verticalCenter
                            readonly property string help: "Use option " + modelData + " (" + modelData + ")"
                            text: "Use " + modelData
                            onClicked: root.reel.useOption(modelData)
                        }
                    }
                }
            }

            // The end card.
            Item {
                objectName: "endCard"
                visible: !root.reelPlaying
                width: parent.width
                height: endRow.implicitHeight + 8
                GateText {
                    objectName: "endCardText"
                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    // At least 8 points of space, with the row's 10 either side, before the buttons.
                    width: Math.max(0, parent.width - 4 - 28 - endRow.width)
                    text: root.reel.endCard
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Gate.uiFont(13, Font.Normal)
                    color: Gate.text.primary
                }
                Row {
                    id: endRow
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    GateButton {
                        objectName: "playAgain"
                        text: "Play again"
                        onClicked: root.reel.playChanges()
                    }
                    GateButton {
                        id: endBack
                        objectName: "endBackToNotes"
                        kind: "steel"
                        text: "Back to notes"
                        onClicked: root.reel.closeReel()
                    }
                }
            }
        }
    }
    // Ctrl+Return presses Accept, or "Back to notes" on the end card (the two
    // never show together), ahead of any window shortcut on the same keys.
    ReelSendKey {
        objectName: "reelSendKey"
        film: root.view.film
        active: root.visible
        window: root.Window.window
        armed: acceptButton.visible || endBack.visible
        onPressed: acceptButton.visible ? root.reel.accept() : root.reel.closeReel()
    }

    // The top bar, in the titlebar's place.
    Item {
        objectName: "reelTopBar"
        width: root.width
        height: 52
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.7) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        TitlebarDragArea {
            objectName: "titlebarDragArea"
            anchors.fill: parent
        }
        Row {
            id: barLead
            x: 20
            height: parent.height
            spacing: 10
            Item { width: 62; height: 1; anchors.verticalCenter: parent.verticalCenter }
            // Long names end in an ellipsis, the least gap of 12 points and the
            // row's spacing before the pill; the film's name keeps at least half
            // of what the names may take, and what the reel shows stays whole.
            Row {
                id: crumbs
                objectName: "reelCrumbs"
                readonly property real room: Math.max(0, root.width - barLead.x - 62 - 10 - 10 - 12 - 10
                                                          - barTrail.width - 12)
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                function allowance(index) {
                    const parts = [];
                    for (let i = 0; i < crumbRepeater.count; ++i)
                        parts.push(crumbRepeater.itemAt(i));
                    if (parts.some(p => !p) || index >= 2)
                        return Infinity;
                    let names = room - spacing * (parts.length - 1);
                    for (let i = 1; i < parts.length; ++i)
                        names -= parts[i].separatorWidth;
                    for (let i = 2; i < parts.length; ++i)
                        names -= parts[i].wants;
                    const film = Math.min(parts[0].wants, Math.max(names / 2, names - (parts.length > 1 ? parts[1].wants : 0)));
                    return index === 0 ? film : Math.max(0, names - film);
                }
                Repeater {
                    id: crumbRepeater
                    model: root.reel.crumbs
                    delegate: Row {
                        required property string modelData
                        required property int index
                        readonly property real separatorWidth: index > 0 ? separator.implicitWidth + spacing : 0
                        readonly property real wants: crumb.implicitWidth
                        spacing: 2
                        GateText {
                            id: separator
                            visible: index > 0
                            leftPadding: 2
                            rightPadding: 2
                            text: "/"
                            textFormat: Text.PlainText
                            font: Gate.uiFont(13, Font.Normal)
                            color: Gate.text.disabled
                        }
                        GateText {
                            id: crumb
                            objectName: "reelCrumb"
                            width: Math.min(implicitWidth, crumbs.allowance(index))
                            elide: Text.ElideRight
                            leftPadding: 7
                            rightPadding: 7
                            text: modelData
                            textFormat: Text.PlainText
                            maximumLineCount: 1
                            font: Gate.uiFont(13, index === 0 ? Font.DemiBold : Font.Medium)
                            color: index === 0 ? Gate.text.primary : index === 1 ? Gate.text.secondary : Gate.text.tertiary
                        }
                    }
                }
            }
        }
        Row {
            id: barTrail
            objectName: "reelTopBarTrailing"
            anchors.right: parent.right
            anchors.rightMargin: 12
            height: parent.height
            spacing: 10
            EditorPill {
                anchors.verticalCenter: parent.verticalCenter
                pillState: root.view.pill
                open: false
                program: root.view.program
            }
            GateButton {
                objectName: "backToNotes"
                anchors.verticalCenter: parent.verticalCenter
                readonly property string help: "Back to notes (esc)"
                kind: "ghost"
                icon: "text.bubble"
                text: "Back to notes"
                keyHint: "esc"
                onClicked: root.reel.closeReel()
            }
        }
    }
}
