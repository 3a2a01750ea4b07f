import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Dailies
import Korvessan.Index

// One take at full size: the header, its picture (playing through the take
// player), the transport, its shots and the reel of its row on the left; its
// information, angles, words and the circle on the right. Single keys, the
// arrows and Escape act while it holds the keyboard.
Item {
    id: viewer
    objectName: "dailiesTakeViewer"
    required property var film
    required property DailiesRoomView room
    // The other rooms' views in the room, from the shell.
    property var panels: null
    readonly property DailiesTakeViewerModel take: DailiesTakeViewerModel {
        film: viewer.film
        room: viewer.room
    }

    // A text field holds the keyboard: single keys type.
    readonly property bool textHasFocus: {
        const item = Window.activeFocusItem
        return item !== null && item !== undefined && item.hasOwnProperty("cursorPosition")
    }
    focus: true
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Down || event.key === Qt.Key_Left
                || event.key === Qt.Key_Right) {
            if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)) return
            event.accepted = viewer.take.move(event.key)
            return
        }
        event.accepted = viewer.take.keys(event.key, event.text, event.modifiers, viewer.textHasFocus)
    }
    Connections {
        target: viewer.take
        function onTakeFocus() { viewer.forceActiveFocus() }
    }
    Component.onCompleted: viewer.take.appear()
    Component.onDestruction: viewer.take.disappear()

    readonly property real infoWidth: 320

    // The left column.
    Rectangle {
        id: left
        width: viewer.width - viewer.infoWidth
        height: viewer.height
        color: Gate.surface.canvas

        Item {
            id: header
            objectName: "takeViewerHeader"
            width: parent.width
            height: Math.max(back.implicitHeight, title.implicitHeight, 20) + 28
            GateButton {
                id: back
                objectName: "allTakes"
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                kind: "ghost"
                size: "small"
                icon: "chevron.left"
                text: "All takes"
                readonly property string help: "Back to the takes (Esc)"
                onClicked: viewer.take.close()
            }
            Rectangle {
                id: rule
                anchors.left: back.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 1
                height: 16
                color: Gate.line.subtle
            }
            GateText {
                id: title
                objectName: "takeViewerLabel"
                visible: viewer.take.known
                anchors.left: rule.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: viewer.take.label
                font: Gate.font.title
                color: Gate.text.primary
            }
            GateText {
                id: subtitle
                objectName: "takeViewerSubtitle"
                anchors.left: title.visible ? title.right : rule.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                // The row's 10 stands on both sides of the flexible space of
                // at least 8 that follows.
                width: Math.min(implicitWidth, (suggested.visible ? suggested.x - 10 : parent.width - 20) - x - 18)
                textFormat: Text.PlainText
                text: viewer.take.subtitle
                font: Gate.font.small
                color: Gate.text.tertiary
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            Rectangle {
                id: suggested
                objectName: "takeSuggested"
                visible: viewer.take.suggested
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: chip.implicitWidth + 14
                height: 20
                radius: 6
                color: Gate.voice.agentWash
                Accessible.role: Accessible.StaticText
                Accessible.name: "Suggested by the editor"
                Row {
                    id: chip
                    anchors.centerIn: parent
                    spacing: 5
                    GemMark { anchors.verticalCenter: parent.verticalCenter; size: 6.4 }
                    GateText {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: "Suggested"
                        font: Gate.font.mono
                        color: Gate.voice.agent
                    }
                }
            }
        }

        // The picture: the largest 16:9 box inside the margins.
        Item {
            id: pictureArea
            y: header.height
            width: parent.width
            height: Math.max(0, parent.height - header.height - transport.height - under.height - reelRow.height)
            readonly property size box: viewer.take.boxIn(width, height)
            Rectangle {
                id: box
                objectName: "takePictureBox"
                width: pictureArea.box.width
                height: pictureArea.box.height
                anchors.centerIn: parent
                color: Gate.surface.canvas
                radius: 2
                Accessible.role: Accessible.Button
                Accessible.name: viewer.take.pictureLabel
                Accessible.ignored: false

                // The picture takes the box's rounded corners.
                RoundedClip {
                    objectName: "takePictureClip"
                    anchors.fill: parent
                    radius: 2
                    FootageArtView {
                        objectName: "takePicture"
                        visible: viewer.take.frozen
                        anchors.fill: parent
                        art: viewer.take.art
                    }
                    PlayerSurface {
                        objectName: "takePlayer"
                        visible: !viewer.take.frozen && !viewer.take.missing && viewer.take.player !== null
                        anchors.fill: parent
                        enabled: false
                        source: visible ? viewer.take.player.surface : null
                    }
                    Column {
                        objectName: "takeMissing"
                        visible: !viewer.take.frozen && viewer.take.missing
                        anchors.centerIn: parent
                        spacing: 6
                        KitIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            symbol: "questionmark.folder"
                            pixels: 22
                            color: Gate.text.tertiary
                        }
                        GateText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            textFormat: Text.PlainText
                            text: "This file isn't where it was."
                            font: Gate.font.body
                            color: Gate.text.secondary
                        }
                        GateText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(implicitWidth, 420)
                            textFormat: Text.PlainText
                            text: viewer.take.filePath
                            font: Gate.font.small
                            color: Gate.text.disabled
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                        }
                    }
                }
                HUDTag {
                    objectName: "takePosition"
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 12
                    text: viewer.take.timeTag
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: viewer.take.toggle()
                }
            }
        }

        Item {
            id: transport
            objectName: "takeTransport"
            y: pictureArea.y + pictureArea.height
            width: parent.width
            height: 12 + Math.max(play.implicitHeight, strip.implicitHeight) + (viewer.take.hasShots ? 4 : 6)
            Row {
                x: 20
                y: 12
                width: parent.width - 40
                spacing: 12
                GateButton {
                    id: play
                    objectName: "takePlayState"
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "normal"
                    iconOnly: true
                    icon: viewer.take.playing ? "pause.fill" : "play.fill"
                    readonly property string help: viewer.take.playing ? "Pause (Space)" : "Play (Space)"
                    Accessible.name: viewer.take.playing ? "Pause" : "Play"
                    onClicked: viewer.take.toggle()
                }
                TimecodeLabel {
                    id: timecode
                    objectName: "takeTimecode"
                    anchors.verticalCenter: parent.verticalCenter
                    time: viewer.take.position
                    total: viewer.take.length
                    fps: viewer.take.fps
                }
                DailiesTakeStrip {
                    id: strip
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - play.width - timecode.width - mute.width - 3 * 12
                    height: implicitHeight
                    viewer: viewer.take
                    panels: viewer.panels
                    shots: shotsRow.item ? shotsRow.item.shots : null
                }
                GateButton {
                    id: mute
                    objectName: "takeMute"
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "ghost"
                    iconOnly: true
                    icon: viewer.take.muted ? "speaker.slash" : "speaker.wave.2"
                    readonly property string help: viewer.take.muted ? "Unmute" : "Mute"
                    Accessible.name: help
                    onClicked: viewer.take.flipMute()
                }
            }
        }

        // The shots of the take, or the failed look, or nothing.
        Item {
            id: under
            y: transport.y + transport.height
            width: parent.width
            height: shotsRow.visible ? shotsRow.implicitHeight : failed.visible ? failed.height + 12 : 0
            PanelPlace {
                id: shotsRow
                visible: viewer.take.hasShots
                width: parent.width
                properties: ({ viewer: viewer })
                sourceComponent: viewer.panels ? viewer.panels.shotsRow : null
            }
            Row {
                id: failed
                objectName: "takeFailedLook"
                visible: !viewer.take.hasShots && viewer.take.failedLook
                x: 20
                spacing: 8
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "exclamationmark.triangle"
                    pixels: 11
                    color: Gate.text.tertiary
                }
                GateText {
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: "Couldn’t look at this take"
                    font: Gate.font.small
                    color: Gate.text.tertiary
                }
                GateButton {
                    kind: "ghost"
                    size: "small"
                    text: "Try Again"
                    onClicked: viewer.take.retryLook()
                }
            }
        }

        // The takes of the open take's row.
        Item {
            id: reelRow
            objectName: "takeReel"
            y: under.y + under.height
            width: parent.width
            height: 14 + Math.max(reel.height, hint.implicitHeight) + 18
            HairlineBorder { topEdge: true; color: Gate.line.subtle }
            Row {
                id: reel
                x: 20
                y: 14
                spacing: 8
                Repeater {
                    model: viewer.take.reel
                    delegate: Item {
                        id: reelTake
                        required property var modelData
                        objectName: "reel-" + modelData.id
                        width: 150
                        height: 150 * 9 / 16
                        opacity: modelData.unusable ? 0.55 : 1
                        readonly property string help: modelData.help
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.accessible
                        DailiesTakePicture {
                            objectName: "reelPicture"
                            anchors.fill: parent
                            take: reelTake.modelData
                            selected: reelTake.modelData.open
                            selecting: false
                            hovered: false
                            showsNumber: true
                            radius: 7
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: viewer.take.open(reelTake.modelData.id)
                        }
                    }
                }
            }
            GateText {
                id: hint
                objectName: "takeReelHint"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: reel.height > 0 ? reel.verticalCenter : undefined
                y: 14
                textFormat: Text.PlainText
                text: "← → takes · ↑ ↓ setups"
                font: Gate.font.caption
                color: Gate.text.tertiary
            }
        }
    }

    // The right column: what the take is, its angles, its words and the circle.
    Rectangle {
        id: info
        objectName: "takeInfo"
        x: left.width
        width: viewer.infoWidth
        height: viewer.height
        color: Gate.surface.ground
        HairlineBorder { leadingEdge: true; color: Gate.line.subtle }

        Item {
            id: summary
            objectName: "takeSummary"
            width: parent.width
            height: summaryColumn.height + 32
            readonly property var s: viewer.take.summary
            HairlineBorder { bottomEdge: true; color: Gate.line.subtle }
            Column {
                id: summaryColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 8
                DailiesSayLine {
                    visible: summary.s.main !== undefined
                    width: parent.width
                    text: summary.s.main ?? ""
                    detail: summary.s.more ? summary.s.more : undefined
                    color: Gate.text.primary
                    steelDiamond: false
                }
                // A word too long for the column, a file name most often,
                // ends in an ellipsis rather than breaking before its last letters.
                GateText {
                    objectName: "takeCaption"
                    visible: summary.s.caption !== undefined
                    width: parent.width
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    text: Gate.wordsFitting(summary.s.caption ?? "", font, width)
                    font: Gate.font.body
                    color: Gate.text.secondary
                }
                GateText {
                    objectName: "takeFlags"
                    visible: (summary.s.flags ?? "") !== ""
                    width: parent.width
                    wrapMode: Text.WordWrap
                    textFormat: Text.PlainText
                    text: Gate.wordsFitting(summary.s.flags ?? "", font, width)
                    font: Gate.font.small
                    color: Gate.text.tertiary
                }
            }
        }

        Item {
            id: angles
            objectName: "takeAngles"
            visible: viewer.take.angles.length > 0
            y: summary.height
            width: parent.width
            height: visible ? anglesColumn.height + 32 : 0
            HairlineBorder { bottomEdge: true; color: Gate.line.subtle }
            Column {
                id: anglesColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 8
                Item {
                    width: parent.width
                    height: Math.max(anglesLabel.implicitHeight, inSync.implicitHeight)
                    SectionLabel { id: anglesLabel; text: "Angles" }
                    GateText {
                        id: inSync
                        anchors.right: parent.right
                        textFormat: Text.PlainText
                        text: "In sync by sound"
                        font: Gate.font.caption
                        color: Gate.text.tertiary
                    }
                }
                Row {
                    spacing: 6
                    Repeater {
                        model: viewer.take.angles
                        delegate: Rectangle {
                            id: angle
                            required property var modelData
                            objectName: "angle-" + modelData.id
                            width: angleRow.implicitWidth + 18
                            height: 26
                            radius: 7
                            color: modelData.open ? Gate.surface.raised : "transparent"
                            border.width: 1
                            border.color: Gate.over(modelData.open ? Gate.line.strong : Gate.line.subtle, color)
                            readonly property string help: modelData.help
                            readonly property color ink: modelData.circled ? Gate.voice.director
                                : modelData.open ? Gate.text.primary : Gate.text.secondary
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.accessible
                            Row {
                                id: angleRow
                                anchors.centerIn: parent
                                spacing: 5
                                KitIcon {
                                    visible: angle.modelData.sound
                                    anchors.verticalCenter: parent.verticalCenter
                                    symbol: "waveform"
                                    pixels: 10
                                    color: Gate.text.tertiary
                                }
                                GateText {
                                    anchors.verticalCenter: parent.verticalCenter
                                    textFormat: Text.PlainText
                                    text: angle.modelData.label
                                    font.family: Gate.font.mono.family
                                    font.pixelSize: 12
                                    font.weight: angle.modelData.open ? Font.DemiBold : Font.Normal
                                    color: angle.ink
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: viewer.take.open(angle.modelData.id)
                            }
                        }
                    }
                }
            }
        }

        DailiesTakeTranscript {
            y: angles.y + angles.height
            width: parent.width
            height: Math.max(0, parent.height - y - footer.height)
            viewer: viewer.take
        }

        Item {
            id: footer
            objectName: "takeFooter"
            y: parent.height - height
            width: parent.width
            height: 14 + circle.height + 10 + notUsable.height + 16
            HairlineBorder { topEdge: true; color: Gate.line.subtle }
            Rectangle {
                id: circle
                objectName: "takeCircle"
                x: 16
                y: 14
                width: parent.width - 32
                height: 40
                radius: 10
                enabled: !viewer.take.unusable
                opacity: enabled ? 1 : 0.4
                color: viewer.take.circled ? Gate.voice.directorWash : "transparent"
                border.width: 1.5
                border.color: Gate.over(Qt.rgba(Gate.voice.director.r, Gate.voice.director.g, Gate.voice.director.b, 0.55), color)
                readonly property string help: viewer.take.circled ? "Uncircle (C)" : "Circle this take (C)"
                Accessible.role: Accessible.Button
                Accessible.name: (viewer.take.circled ? "Uncircle " : "Circle ") + viewer.take.label
                Row {
                    anchors.centerIn: parent
                    spacing: 10
                    Item {
                        width: 26
                        height: 20
                        anchors.verticalCenter: parent.verticalCenter
                        HandCircle {
                            objectName: "takeCircleFill"
                            anchors.fill: parent
                            visible: viewer.take.circled
                            strokeColor: "transparent"
                            fillColor: Gate.voice.director
                            opacity: 0.3
                        }
                        HandCircle {
                            anchors.fill: parent
                            strokeColor: Gate.voice.director
                            lineWidth: 1.8
                        }
                    }
                    GateText {
                        objectName: "takeCircleText"
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: viewer.take.circled ? "Circled" : "Circle this take"
                        font.family: Gate.font.body.family
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Gate.voice.director
                    }
                    // The key cap keeps a little more room from the words than the mark does.
                    Item {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 4 + circleKey.width
                        height: circleKey.height
                        Kbd { id: circleKey; objectName: "takeCircleKey"; x: 4; text: "C" }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: viewer.take.flipCircle()
                }
            }
            GateButton {
                id: notUsable
                objectName: "takeNotUsable"
                x: 16
                y: circle.y + circle.height + 10
                kind: "ghost"
                size: "small"
                icon: "trash"
                text: viewer.take.unusable ? "Usable again" : "Not usable"
                keyHint: "X"
                onClicked: viewer.take.flipUnusable()
            }
        }
    }
}
