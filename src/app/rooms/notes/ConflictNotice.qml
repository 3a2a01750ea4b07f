import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// Two notes pulling against each other while the editor cuts: which one it
// follows and why, and a switch to follow the other.
Notice {
    id: notice
    objectName: "conflictNotice"
    required property var cutting
    required property var card
    tone: "voice"
    inset: true

    HoverHandler {
        onHoveredChanged: hovered ? notice.cutting.beginHighlight() : notice.cutting.endHighlight()
    }
    Component.onDestruction: notice.cutting.endHighlight()

    // Read once, as the card is built.
    component Snap: MotionAnimation { motion: "snap" }
    // One change carries the sentence and the choice: the highlight and the
    // label's tint follow the same mix that crosses the words, so neither
    // can start a frame after the other.
    property real mix: 1
    readonly property string winner: {
        const halves = notice.card && notice.card.segments ? notice.card.segments : [];
        for (let i = 0; i < halves.length; ++i)
            if (halves[i] && halves[i].selected) return halves[i].noteID;
        return "";
    }
    property string leavingWinner
    function between(from, to, t) {
        return Qt.rgba(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                       from.a + (to.a - from.a) * t);
    }
    component Segment: Item {
        id: segment
        required property var entry
        objectName: "conflictSegment"
        readonly property bool selected: !!entry && entry.selected
        readonly property bool leaving: !!entry && !selected && entry.noteID === notice.leavingWinner
        // How lit the half stands: whole once the change is over.
        readonly property real lit: selected ? (notice.leavingWinner === notice.winner ? 1 : notice.mix)
                                             : (leaving ? 1 - notice.mix : 0)
        width: segmentRow.width + 22
        height: 24
        Accessible.role: Accessible.Button
        Accessible.name: entry ? entry.label : ""
        Accessible.checked: selected
        // A button of the card: Tab stops on it, Space or Return follows its note.
        readonly property bool tabStop: true
        readonly property real radius: 7
        function press() {
            if (segment.entry) notice.cutting.follow(segment.entry.noteID);
        }
        Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) segment.press(); }
        Keys.onReturnPressed: segment.press()
        Keys.onEnterPressed: segment.press()
        FocusRing {}
        Rectangle {
            objectName: "conflictSegmentHighlight"
            anchors.fill: parent
            radius: 7
            color: Gate.surface.raised
            border.color: Gate.line.subtle
            border.width: 1
            visible: opacity > 0
            opacity: segment.lit
            GateShadow {
                objectName: "conflictSegmentShadow"
                blur: 1
                offsetY: 1
                color: Qt.rgba(0, 0, 0, 0.5)
                cornerRadius: 7
            }
        }
        Row {
            id: segmentRow
            x: 11
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: badge.width + 10
                height: 16
                radius: 6
                color: Gate.voice.directorWash
                GateText {
                    id: badge
                    anchors.centerIn: parent
                    text: segment.entry ? segment.entry.number : ""
                    textFormat: Text.PlainText
                    font: Gate.uiFont(11, 500, true)
                    color: Gate.voice.director
                }
            }
            GateText {
                objectName: "conflictSegmentLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: segment.entry ? segment.entry.label : ""
                textFormat: Text.PlainText
                font: Gate.uiFont(12, 500)
                color: notice.between(Gate.text.tertiary, Gate.text.primary, segment.lit)
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: segment.press()
        }
    }

    // The gem, the title, a flexible space and the dismiss button, 8 apart:
    // the title gives way 16 before the button at the row's end.
    Item {
        width: parent.width
        height: Math.max(gem.height, title.height, dismiss.height)
        GemMark {
            id: gem
            anchors.verticalCenter: parent.verticalCenter
            size: 8
        }
        GateText {
            id: title
            objectName: "conflictTitle"
            anchors.verticalCenter: parent.verticalCenter
            x: gem.width + 8
            width: parent.width - x - 2 * 8 - dismiss.width
            text: notice.card.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.uiFont(13, 600)
            color: Gate.text.primary
        }
        GateButton {
            id: dismiss
            objectName: "conflictDismiss"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            kind: "ghost"
            size: "small"
            iconOnly: true
            icon: "xmark"
            iconPixels: 9
            iconWeight: Font.DemiBold
            readonly property string help: "Dismiss. The decision stays."
            onClicked: notice.cutting.dismissConflict()
        }
    }
    // A switch of the followed note changes the sentence with the choice:
    // the words that were fade out where they stood as the new ones fade in,
    // over the same time as the highlight crosses.
    Item {
        id: words
        width: parent.width
        height: Math.max(shownWords.height, leavingWords.visible ? leavingWords.height : 0)
        readonly property string said: JSON.stringify([notice.card.words, notice.card.small, notice.winner])
        // What was said before, set by hand: a binding could follow first.
        property string was
        Component.onCompleted: {
            was = said;
            notice.leavingWinner = notice.winner;
        }
        property string leavingText
        property string leavingSmall
        onSaidChanged: {
            if (said === was) return;
            const before = was ? JSON.parse(was) : [];
            // Words that come to a card still without them are its first, not a change.
            if (!before[0]) {
                was = said;
                notice.leavingWinner = notice.winner;
                return;
            }
            leavingText = before[0] || "";
            leavingSmall = before[1] || "";
            notice.leavingWinner = before[2] || "";
            was = said;
            crossing.restart();
        }
        Snap {
            id: crossing
            target: notice
            property: "mix"
            from: 0
            to: 1
        }
        NoticeText {
            id: leavingWords
            objectName: "conflictWordsLeaving"
            width: parent.width
            visible: notice.mix < 1
            opacity: 1 - notice.mix
            text: words.leavingText
            small: words.leavingSmall
        }
        NoticeText {
            id: shownWords
            objectName: "conflictWords"
            width: parent.width
            opacity: notice.mix
            text: notice.card.words
            small: notice.card.small
        }
    }
    Rectangle {
        width: segments.width + 4
        height: 28
        radius: 9
        color: Gate.surface.canvas
        border.color: Gate.line.subtle
        border.width: 1
        Accessible.role: Accessible.Grouping
        Accessible.name: notice.card.choiceLabel
        Row {
            id: segments
            x: 2
            y: 2
            // The two halves stay made while the card shows, so a switch of
            // winner moves the highlight across rather than drawing it anew.
            Segment { entry: notice.card.segments[0] }
            Segment { entry: notice.card.segments[1] }
        }
    }
    GateText {
        objectName: "conflictHelp"
        width: parent.width
        text: notice.card.help
        wrapMode: Text.Wrap
        font: Gate.font.small
        color: Gate.text.tertiary
        lineHeight: 17.4
    }
}
