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
    readonly property var motion: Gate.animation("snap")
    component Snap: NumberAnimation {
        duration: notice.motion.duration
        easing.type: notice.motion.linear ? Easing.Linear : Easing.Bezier
        easing.bezierCurve: notice.motion.curve
    }
    component SnapTint: ColorAnimation {
        duration: notice.motion.duration
        easing.type: notice.motion.linear ? Easing.Linear : Easing.Bezier
        easing.bezierCurve: notice.motion.curve
    }
    component Segment: Item {
        id: segment
        required property var entry
        objectName: "conflictSegment"
        readonly property bool selected: !!entry && entry.selected
        width: segmentRow.width + 22
        height: 24
        Accessible.role: Accessible.Button
        Accessible.name: entry ? entry.label : ""
        Accessible.checked: selected
        Rectangle {
            objectName: "conflictSegmentHighlight"
            anchors.fill: parent
            radius: 7
            color: Gate.surface.raised
            border.color: Gate.line.subtle
            border.width: 1
            visible: opacity > 0
            opacity: segment.selected ? 1 : 0
            Behavior on opacity { Snap {} }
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
                Text {
                    id: badge
                    anchors.centerIn: parent
                    text: segment.entry ? segment.entry.number : ""
                    textFormat: Text.PlainText
                    font: Gate.uiFont(11, 500, true)
                    color: Gate.voice.director
                }
            }
            Text {
                objectName: "conflictSegmentLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: segment.entry ? segment.entry.label : ""
                textFormat: Text.PlainText
                font: Gate.uiFont(12, 500)
                color: segment.selected ? Gate.text.primary : Gate.text.tertiary
                Behavior on color { SnapTint {} }
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: if (segment.entry) notice.cutting.follow(segment.entry.noteID)
        }
    }

    Row {
        width: parent.width
        spacing: 8
        GemMark {
            anchors.verticalCenter: parent.verticalCenter
            size: 8
        }
        Text {
            objectName: "conflictTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 16 - dismiss.width - 16
            text: notice.card.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.uiFont(13, 600)
            color: Gate.text.primary
        }
        GateButton {
            id: dismiss
            objectName: "conflictDismiss"
            anchors.verticalCenter: parent.verticalCenter
            kind: "ghost"
            size: "small"
            iconOnly: true
            icon: "xmark"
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
        readonly property string said: notice.card.words + "\n" + notice.card.small
        // What was said before, set by hand: a binding could follow first.
        property string was
        Component.onCompleted: was = said
        property string leavingText
        property string leavingSmall
        property real mix: 1
        onSaidChanged: {
            const parts = was.split("\n");
            leavingText = parts[0];
            leavingSmall = parts.slice(1).join("\n");
            was = said;
            crossing.restart();
        }
        Snap {
            id: crossing
            target: words
            property: "mix"
            from: 0
            to: 1
        }
        NoticeText {
            id: leavingWords
            objectName: "conflictWordsLeaving"
            width: parent.width
            visible: words.mix < 1
            opacity: 1 - words.mix
            text: words.leavingText
            small: words.leavingSmall
        }
        NoticeText {
            id: shownWords
            objectName: "conflictWords"
            width: parent.width
            opacity: words.mix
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
    Text {
        objectName: "conflictHelp"
        width: parent.width
        text: notice.card.help
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Gate.font.small
        color: Gate.text.tertiary
    }
}
