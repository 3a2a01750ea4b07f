import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Changes
import Korvessan.Pieces

// Two versions side by side: a card per side with its picture and labels,
// the caller's foot, and a transport that plays, pauses and scrubs both.
// The stage owns its pair: made with the stage, published as the film's
// comparison while it shows, and torn down when it goes. Its callers put it
// in a Loader keyed by what they compare, so each comparison starts afresh.
Rectangle {
    id: stage
    objectName: "abStage"
    required property StageView stage
    // The option cards' "Made" chips read the film's made media.
    readonly property MadeView made: MadeView { film: stage.stage.film }
    property Component foot: null

    ABPlayback { id: pair; objectName: "abPlayback" }
    readonly property ABPlayback playback: pair

    readonly property var sides: stage.stage.sides
    readonly property bool preview: stage.stage.isPreview
    readonly property var focusedSide: stage.stage.optionFocus
    readonly property bool hasPlayback: !preview
    readonly property real shownPosition: preview ? stage.stage.position : playback.position
    readonly property bool pairPlaying: playback.playing

    color: Gate.surface.canvas

    // A click brings its side forward on the snap; the cut room's 1 and 2
    // keys bring it at once.
    property bool focusMoves: false
    function choose(i) {
        focusMoves = true
        Qt.callLater(() => stage.focusMoves = false)
        stage.stage.optionFocus = i
        playback.audible = i
        if (!playback.synced && playback.playing) playback.pause()
    }
    function seek(t) {
        playback.scrub(t)
        if (preview) stage.stage.seekPreview(t)
    }

    Component.onCompleted: stage.stage.appear(pair)
    Component.onDestruction: {
        if (stage.stage) stage.stage.leave(pair)
        else pair.tearDown()
    }

    Column {
        anchors.fill: parent
        // The cards take what the foot and transport leave, centred inside
        // their 24 points above and 10 below.
        Item {
            width: parent.width
            height: Math.max(0, parent.height - footHolder.height - transport.height)
            Row {
                id: cards
                objectName: "abCards"
                readonly property string title: stage.stage.groupLabel
                Accessible.role: Accessible.Grouping
                Accessible.name: stage.stage.groupLabel
                x: 24
                y: 24 + Math.max(0, (parent.height - 34 - height) / 2)
                spacing: 14
                readonly property real cardWidth: stage.sides.length > 1 ? (parent.width - 48 - 14) / 2 : (parent.width - 48) / 2
                readonly property real pictureHeight: Math.min(cardWidth - 16, (parent.height - 34 - 16 - 10 - 24))
                Repeater {
                    model: stage.sides
                    delegate: Item {
                        id: card
                        required property var modelData
                        required property int index
                        objectName: "abCard" + modelData.letter
                        readonly property bool focusedCard: stage.focusedSide === index
                        readonly property bool selected: focusedCard
                        readonly property bool heard: stage.preview ? stage.focusedSide !== undefined && stage.focusedSide !== null && stage.focusedSide === index
                                                                    : stage.hasPlayback && stage.playback.audible === index
                        readonly property real pictureWidth: cards.cardWidth - 16
                        readonly property real pictureHeight: Math.min(pictureWidth / stage.stage.aspect, Math.max(40, cards.pictureHeight))
                        width: cards.cardWidth
                        height: content.implicitHeight + 16
                        opacity: stage.stage.optionChosen !== "" && stage.stage.optionChosen !== modelData.letter ? 0.4 : 1
                        MotionBehavior on opacity { motion: "settle" }
                        Accessible.role: Accessible.Button
                        // The card's contents read as one: its title, its
                        // description, its chips and its length.
                        Accessible.name: [modelData.title, modelData.detail,
                                          modelData.preferred ? "Editor recommends " + modelData.letter : "",
                                          modelData.using ? "Using " + modelData.letter : "",
                                          modelData.delta || ""].filter(part => part !== "").join(", ")
                        Accessible.description: "Plays this side's sound"
                        Accessible.selected: focusedCard

                        // Under what the card holds, so a click anywhere on it
                        // chooses the side while the "Made" tag keeps its own.
                        MouseArea {
                            anchors.fill: parent
                            onClicked: stage.choose(card.index)
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 10
                            color: card.focusedCard ? Gate.surface.raised : Gate.steel[1]
                            MotionBehavior on color { enabled: stage.focusMoves; motion: "snap" }
                            border.width: 1
                            border.color: Gate.line.subtle
                        }
                        Rectangle {
                            objectName: "focusRing"
                            visible: opacity > 0
                            opacity: card.focusedCard ? 1 : 0
                            MotionBehavior on opacity { enabled: stage.focusMoves; motion: "snap" }
                            x: -2
                            y: -2
                            width: parent.width + 4
                            height: parent.height + 4
                            radius: 12
                            color: "transparent"
                            border.width: 2
                            border.color: Gate.text.primary
                        }
                        Column {
                            id: content
                            x: 8
                            y: 8
                            width: parent.width - 16
                            spacing: 10
                            RoundedClip {
                                objectName: "abPicture"
                                width: Math.min(parent.width, card.pictureHeight * stage.stage.aspect)
                                height: width / stage.stage.aspect
                                anchors.horizontalCenter: parent.horizontalCenter
                                radius: 2
                                readonly property bool missing: stage.hasPlayback && stage.playback.missing[card.index] === true
                                readonly property bool ready: stage.hasPlayback && stage.playback.ready[card.index] === true
                                readonly property string picture: stage.preview ? "art"
                                    : card.modelData.unavailable !== undefined && card.modelData.unavailable !== null ? "unavailable"
                                    : missing ? "missing" : ready ? "player" : "preparing"

                                ClippedFill { anchors.fill: parent; color: Gate.surface.canvas }
                                // Side B a little paler and darker: 0.7 of its
                                // saturation, 0.06 of brightness taken off.
                                FootageArtView {
                                    objectName: "abArt"
                                    anchors.fill: parent
                                    visible: parent.picture === "art"
                                    art: card.modelData.art
                                    greyscale: card.index === 1 ? 0.3 : 0
                                    brightness: card.index === 1 ? -0.06 : 0
                                }
                                GateText {
                                    objectName: "abUnavailable"
                                    anchors.fill: parent
                                    anchors.margins: 20
                                    visible: parent.picture === "unavailable" || parent.picture === "missing"
                                    text: parent.picture === "unavailable" ? card.modelData.unavailable : "This version isn’t on disk."
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    font: Gate.font.small
                                    color: Gate.text.tertiary
                                }
                                PlayerSurface {
                                    anchors.fill: parent
                                    visible: parent.picture === "player"
                                    source: visible ? stage.playback.surface(card.index) : null
                                    ClearOfGrain.clear: true
                                }
                                Row {
                                    anchors.centerIn: parent
                                    visible: parent.picture === "preparing"
                                    spacing: 8
                                    GateSpinner { anchors.verticalCenter: parent.verticalCenter }
                                    GateText {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "Preparing picture"
                                        textFormat: Text.PlainText
                                        font: Gate.font.small
                                        color: Gate.text.secondary
                                    }
                                }
                                // The badge.
                                Item {
                                    x: 8
                                    y: 8
                                    width: badge.implicitWidth + 16
                                    height: badge.implicitHeight + 12
                                    GlassBackground { anchors.fill: parent; radius: 6 }
                                    Row {
                                        id: badge
                                        x: 8
                                        y: 6
                                        spacing: 6
                                        GateText {
                                            objectName: "abBadge"
                                            text: card.modelData.letter
                                            textFormat: Text.PlainText
                                            font: Gate.font.timecodeSmall
                                            color: Gate.text.primary
                                        }
                                        KitIcon {
                                            objectName: "abSpeaker"
                                            visible: card.heard
                                            anchors.verticalCenter: parent.verticalCenter
                                            symbol: "speaker.wave.2.fill"
                                            pixels: 9
                                            color: Gate.text.primary
                                        }
                                    }
                                }
                            }
                            // The label row, its parts centred on one line
                            // as tall as a chip whether or not one stands in
                            // it, so both cards keep one height and their
                            // titles one line; 4 above the card's padding.
                            Item {
                                width: parent.width
                                height: Math.max(labelLead.implicitHeight, 20) + 4
                                Row {
                                    id: labelLead
                                    y: (parent.height - 4 - height) / 2
                                    // The width of every visible part but the
                                    // description, with the spacing before each.
                                    readonly property real others: {
                                        let sum = 0;
                                        for (let i = 0; i < children.length; ++i) {
                                            const part = children[i];
                                            if (part.objectName !== "abDetail" && part.visible) sum += part.width + spacing;
                                        }
                                        return sum;
                                    }
                                    x: 4
                                    spacing: 8
                                    GateText {
                                        objectName: "abTitle"
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: card.modelData.title
                                        textFormat: Text.PlainText
                                        font: Gate.brandFont(14, 116, 800)
                                        color: Gate.text.primary
                                    }
                                    GateText {
                                        objectName: "abDetail"
                                        anchors.verticalCenter: parent.verticalCenter
                                        // What the title, the chips beside it and the
                                        // length and made tag at the end leave: 8
                                        // points apart, and at least 4 of space after
                                        // the spacing of 8, with 8 more before the end.
                                        width: Math.min(implicitWidth, Math.max(0, labelLead.parent.width - 4
                                                        - labelLead.x - labelLead.others
                                                        - (labelEnd.width > 0 ? labelEnd.width + 20 : 12)))
                                        text: card.modelData.detail
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font: Gate.uiFont(12.5, Font.Normal)
                                        color: Gate.text.secondary
                                    }
                                    Chip {
                                        objectName: "preferredChip"
                                        visible: card.modelData.preferred
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "I’d pick this"
                                        style: "agent"
                                        Accessible.name: "Editor recommends " + card.modelData.letter
                                    }
                                    Chip {
                                        objectName: "usingChip"
                                        visible: card.modelData.using
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "Using " + card.modelData.letter
                                        style: "ok"
                                    }
                                }
                                // The row's end: the change's length, then the made tag.
                                Row {
                                    id: labelEnd
                                    objectName: "abLabelEnd"
                                    anchors.right: parent.right
                                    anchors.rightMargin: 4
                                    anchors.verticalCenter: labelLead.verticalCenter
                                    spacing: 8
                                    GateText {
                                        id: delta
                                        objectName: "abDelta"
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: card.modelData.delta !== undefined && card.modelData.delta !== null
                                        text: visible ? card.modelData.delta : ""
                                        textFormat: Text.PlainText
                                        font: Gate.font.mono
                                        color: Gate.text.tertiary
                                    }
                                    MadeChip {
                                        visible: (card.modelData.madeAssetID || "") !== ""
                                        anchors.verticalCenter: parent.verticalCenter
                                        made: stage.made
                                        assetID: card.modelData.madeAssetID || ""
                                        place: "option"
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
        Item {
            id: footHolder
            width: parent.width
            height: footLoader.item ? footLoader.item.implicitHeight + 10 : 0
            Loader {
                id: footLoader
                x: 24
                y: 4
                width: parent.width - 48
                sourceComponent: stage.foot
            }
        }
        // The transport.
        Item {
            id: transport
            width: parent.width
            height: Math.max(36, transportRow.implicitHeight) + 22
            Row {
                id: transportRow
                x: 24
                y: 6
                width: parent.width - 48
                spacing: 12
                GateButton {
                    id: playBoth
                    objectName: "playBoth"
                    anchors.verticalCenter: parent.verticalCenter
                    readonly property string help: stage.pairPlaying ? "Pause both (Space)" : "Play both (Space)"
                    iconOnly: true
                    icon: stage.pairPlaying || stage.stage.playing ? "pause.fill" : "play.fill"
                    onClicked: {
                        if (stage.playback.playing) stage.playback.pause()
                        else stage.playback.play()
                        if (stage.preview) stage.stage.flipPreviewPlaying()
                    }
                }
                // The time at its own size, held at its widest (the total's
                // own length) so the strip beside it keeps its width as it plays.
                Item {
                    id: timeHolder
                    objectName: "abTime"
                    width: Math.max(time.width, widest.width)
                    height: time.implicitHeight
                    anchors.verticalCenter: parent.verticalCenter
                    TimecodeLabel {
                        id: time
                        anchors.verticalCenter: parent.verticalCenter
                        time: stage.shownPosition
                        total: stage.stage.duration
                        fps: stage.stage.fps
                    }
                    TimecodeLabel {
                        id: widest
                        visible: false
                        time: stage.stage.duration
                        total: stage.stage.duration
                        fps: stage.stage.fps
                    }
                }
                // Made once the row has its width, so no hatched tile is ever
                // laid out narrower than it first was.
                Loader {
                    id: stripLoader
                    objectName: "abStrip"
                    anchors.verticalCenter: parent.verticalCenter
                    // What the play button, the time and the link leave at their own sizes.
                    width: Math.max(80, transportRow.width - playBoth.width - timeHolder.width - link.width - 3 * 12)
                    height: item ? item.implicitHeight : 0
                    active: transportRow.width > 200
                    sourceComponent: SceneStrip {
                        width: stripLoader.width
                        scenes: stage.stage.stripScenes
                        duration: stage.stage.duration
                        playhead: stage.shownPosition
                        marks: stage.stage.answerMarks
                        showsNames: true
                        rangeEditable: true
                        drawsOnDrag: false
                        onSeekAsked: (t) => stage.seek(t)
                    }
                }
                Item {
                    id: link
                    objectName: "syncButton"
                    readonly property bool linked: stage.playback.synced
                    readonly property string help: linked ? "Both pictures follow one playhead. Click to scrub the sound side alone."
                                                          : "Only the side with sound plays. Click to link them again."
                    anchors.verticalCenter: parent.verticalCenter
                    width: linkRow.width
                    height: 20
                    // A button: Tab stops on it, Space or Return flips the link.
                    readonly property bool tabStop: true
                    readonly property real radius: 4
                    Accessible.role: Accessible.Button
                    Accessible.name: linked ? "Synced" : "Unlinked"
                    Accessible.description: help
                    Accessible.onPressAction: stage.playback.toggleSync()
                    Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) stage.playback.toggleSync(); }
                    Keys.onReturnPressed: stage.playback.toggleSync()
                    Keys.onEnterPressed: stage.playback.toggleSync()
                    FocusRing {}
                    Row {
                        id: linkRow
                        objectName: "syncRow"
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        KitIcon {
                            objectName: "syncIcon"
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: link.linked ? "link" : "personalhotspot.slash"
                            pixels: 10
                            font.weight: Font.Medium
                            color: Gate.text.tertiary
                        }
                        GateText {
                            objectName: "syncText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: link.linked ? "Synced" : "Unlinked"
                            textFormat: Text.PlainText
                            font: Gate.uiFont(11, Font.Medium, true)
                            color: Gate.text.tertiary
                        }
                    }
                    MouseArea {
                        id: linkArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: stage.playback.toggleSync()
                    }
                }
            }
        }
    }
}
