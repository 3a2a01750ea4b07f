import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes
import Korvessan.Pieces

// One note the editor answered in the watched cut: its number, the words the
// director wrote, one sentence of what the editor did, and where the director
// stands with it: its actions while still to look at, else its done mark.
// Everything shown comes from the row's facts; the row only keeps hover.
Item {
    id: row
    objectName: "answeredNoteRow"
    required property SheetAnswersModel answers
    required property var note          // the row's facts
    property var film: answers.film
    // The "Made" tag reads the film's made media.
    readonly property MadeView made: MadeView { film: row.film }
    // The conversation under the row while replying, the changes', which the
    // shell sets in place; made in a loader that offers the film and note.
    property Component thread
    readonly property bool hovered: hover.hovered
    readonly property bool toLook: note.status === "toLook"
    implicitWidth: 380
    implicitHeight: column.height

    Accessible.role: Accessible.ListItem
    Accessible.name: note.spoken
    Accessible.selected: note.selected
    Accessible.onPressAction: row.answers.click(row.note.id, false)

    Rectangle {
        anchors.fill: parent
        color: row.note.selected || row.note.replying || row.hovered ? Gate.surface.panel : "transparent"
    }
    Rectangle {
        objectName: "answeredSelectedBar"
        visible: row.note.selected
        width: 2
        height: parent.height
        color: Gate.voice.agent
    }
    HoverHandler { id: hover }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: (point, button) => row.answers.click(row.note.id, tapCount === 2)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (point) => {
            menu.entries = row.answers.menu(row.note.id);
            menu.open(point.position);
        }
    }

    Column {
        id: column
        width: parent.width
        Item {
            id: mainLine
            width: parent.width
            height: content.height + 12 + 13
            // The number column, on a 17.5-point line: the half of what it
            // adds to the size's own line stands above either.
            Item {
                x: 14
                y: 12
                width: 26
                height: 17.5
                GemMark {
                    objectName: "unaskedGem"
                    visible: row.note.unasked
                    y: 3 + 0.25
                    size: 8
                    solid: true
                    Accessible.name: "Unasked"
                }
                NoteNumber {
                    objectName: "answeredNumber"
                    visible: !row.note.unasked
                    anchors.verticalCenter: parent.verticalCenter
                    number: row.note.number
                    size: 14
                }
            }
            Column {
                id: content
                x: 14 + 26 + 10
                y: 12
                width: parent.width - x - 16
                spacing: 8
                // The head: the words, then the done mark.
                Item {
                    width: parent.width
                    height: Math.max(words.y + words.height, unaskedWords.y + unaskedWords.height,
                                     doneMark.visible ? doneMark.y + doneMark.height : 0)
                    // Where the done mark's baseline lies deeper than the
                    // words', the words come down to it.
                    readonly property real wordsDrop: doneMark.visible
                                                      ? Math.max(0, doneMark.ownBaseline - doneMark.wordsBaseline) : 0
                    MentionText {
                        id: words
                        objectName: "answeredWords"
                        y: parent.wordsDrop
                        visible: !row.note.unasked
                        width: parent.width - (doneMark.width > 0 ? doneMark.width + 8 : 0)
                        lineHeight: 18.85
                        lineCap: 3
                        text: row.note.unasked ? "" : row.note.words
                        footage: row.answers.footage
                        font: Gate.uiFont(13, Font.Normal)
                        color: row.toLook ? Gate.text.primary : Gate.text.tertiary
                    }
                    GateText {
                        id: unaskedWords
                        objectName: "answeredUnasked"
                        y: parent.wordsDrop
                        visible: row.note.unasked
                        text: "Unasked"
                        textFormat: Text.PlainText
                        font: Gate.uiFont(13, Font.Medium)
                        color: Gate.voice.agent
                    }
                    // The done mark stands on the words' first baseline.
                    Row {
                        id: doneMark
                        objectName: "answeredDoneMark"
                        anchors.right: parent.right
                        readonly property real wordsBaseline: row.note.unasked ? unaskedWords.baselineOffset
                                                                               : words.firstBaseline
                        // The deepest baseline of what it shows, so its parts
                        // share one line.
                        readonly property real ownBaseline: {
                            let deepest = 0;
                            for (const c of [keptChip, keepButton, doneLabel, putBack, reopened])
                                if (c.visible) deepest = Math.max(deepest, c.baselineOffset);
                            return deepest;
                        }
                        y: Math.max(0, wordsBaseline - ownBaseline)
                        spacing: row.note.status === "reopened" ? 6 : 8
                        visible: !row.toLook
                        width: visible ? implicitWidth : 0
                        Chip {
                            id: keptChip
                            anchors.baseline: parent.top
                            anchors.baselineOffset: doneMark.ownBaseline
                            objectName: "keptRuleChip"
                            visible: row.note.status === "accepted" && row.note.keptRuleStyle !== ""
                            text: "Kept as a rule"
                            style: "plain"
                            icon: "checkmark"
                            readonly property string help: "In " + row.note.keptRuleStyle
                        }
                        GateButton {
                            id: keepButton
                            anchors.baseline: parent.top
                            anchors.baselineOffset: doneMark.ownBaseline
                            objectName: "keepRuleButton"
                            visible: row.note.status === "accepted" && row.note.mayKeepRule && row.hovered
                            kind: "ghost"
                            size: "small"
                            text: "Keep as a Rule…"
                            readonly property string help: row.note.ruleText
                            onClicked: row.answers.beginKeeping(row.note.id)
                        }
                        StatusOKLabel {
                            id: doneLabel
                            anchors.baseline: parent.top
                            anchors.baselineOffset: doneMark.ownBaseline
                            objectName: "doneLabel"
                            visible: row.note.status === "accepted"
                            title: row.note.doneLabel
                        }
                        GateButton {
                            id: putBack
                            anchors.baseline: parent.top
                            anchors.baselineOffset: doneMark.ownBaseline
                            objectName: "putBackButton"
                            visible: row.note.status === "reopened" && row.note.mayPutBack && row.hovered
                            kind: "ghost"
                            size: "small"
                            text: "Put back"
                            readonly property string help: "Keep the change as the editor made it"
                            onClicked: row.answers.putBack(row.note.id)
                        }
                        Chip {
                            id: reopened
                            anchors.baseline: parent.top
                            anchors.baselineOffset: doneMark.ownBaseline
                            objectName: "reopenedChip"
                            visible: row.note.status === "reopened"
                            text: row.note.reopenedChip
                            style: "director"
                            readonly property string help: "Goes into your next turnover"
                        }
                    }
                }
                // The reply line: the picture of the changed scene while
                // still to look at, then the sentence of what the editor did.
                Item {
                    id: replyLine
                    objectName: "answeredReplyLine"
                    width: parent.width
                    height: Math.max(thumb.visible ? thumb.height : 0,
                                     sentence.height + (madeChip.visible ? madeChip.height + 4 : 0))
                    opacity: row.note.replyOpacity
                    AnswerThumb {
                        id: thumb
                        visible: row.note.showsThumb
                        width: 72
                        height: 41
                        path: row.note.thumbPath
                        art: row.note.thumbArt
                        prism: true
                    }
                    RunsText {
                        id: sentence
                        objectName: "answeredSentence"
                        x: thumb.visible ? thumb.width + 10 : 0
                        width: parent.width - x
                        font: Gate.uiFont(12.5, Font.Normal)
                        lineHeight: 18.125
                        lineCap: row.note.sentenceLines
                        readonly property string help: row.note.sentenceHelp
                        runs: {
                            const out = [];
                            if (row.note.sceneRun !== "") {
                                out.push({text: row.note.sceneRun, color: Gate.text.primary,
                                          font: Gate.uiFont(12.5, Font.Medium)});
                                out.push({text: " "});
                            }
                            out.push({text: row.note.summaryRun, color: Gate.text.secondary});
                            // A number keeps its unit on its line: "0.0" and "s"
                            // never stand a line apart.
                            if (row.note.deltaRun !== "")
                                out.push({text: "  " + row.note.deltaRun.replace(/(\d) /g, "$1\u00a0"),
                                          color: row.note.partly ? Gate.state.alert : Gate.text.tertiary,
                                          font: Gate.uiFont(11, Font.Normal, true)});
                            return out;
                        }
                    }
                    // The made piece answering the note, under the sentence.
                    MadeChip {
                        id: madeChip
                        visible: (row.note.madeAssetID || "") !== ""
                        x: sentence.x
                        y: sentence.height + 4
                        made: row.made
                        assetID: row.note.madeAssetID || ""
                        place: "answer"
                    }
                }
                // The actions, while still to look at; with none to offer (the
                // picture locked, an older cut watched) the row ends above.
                Item {
                    visible: row.toLook && (row.note.replying || row.note.showsActions)
                    width: parent.width
                    // The chip stands in the buttons' line, so the row keeps its
                    // height as the conversation opens under it.
                    height: actions.height
                    // The chip and the buttons trade places with the
                    // conversation's glide, one fading in as the other goes.
                    Chip {
                        objectName: "replyingChip"
                        opacity: threadHolder.open
                        visible: opacity > 0
                        text: "Replying"
                        style: "plain"
                    }
                    Row {
                        id: actions
                        objectName: "answeredActions"
                        opacity: 1 - threadHolder.open
                        visible: row.note.showsActions && opacity > 0
                        spacing: 6
                        GateButton {
                            objectName: "compareButton"
                            visible: row.note.compare
                            size: "small"
                            text: "Pick A or B"
                            readonly property string help: "Compare the two versions (↩)"
                            onClicked: row.answers.compare(row.note.id)
                        }
                        GateButton {
                            objectName: "acceptButton"
                            visible: row.note.accept
                            size: "small"
                            icon: "checkmark"
                            iconPixels: 9
                            iconWeight: Font.DemiBold
                            text: "Accept"
                            readonly property string help: "Keep it in the cut (A)"
                            Accessible.name: row.note.acceptSpoken
                            onClicked: row.answers.accept(row.note.id)
                        }
                        GateButton {
                            objectName: "replyButton"
                            size: "small"
                            kind: row.note.replyNormal ? "normal" : "ghost"
                            text: "Reply"
                            readonly property string help: "Tell the editor what’s not right yet (R)"
                            onClicked: row.answers.reply(row.note.id)
                        }
                        GateButton {
                            objectName: "playButton"
                            visible: row.note.play
                            size: "small"
                            kind: "ghost"
                            icon: "play.fill"
                            iconPixels: 8
                            iconWeight: Font.DemiBold
                            text: "Play it"
                            readonly property string help: "Play this change with its handles"
                            onClicked: row.answers.play(row.note.id)
                        }
                    }
                }
            }
        }
        // The conversation, under the main line while replying; it opens
        // and closes with the glide, coming down from its top edge as it
        // fades in and the row grows to it.
        Item {
            id: threadHolder
            property real open: row.note.replying ? 1 : 0
            MotionBehavior on open { motion: "glide" }
            width: parent.width
            height: thread.height * open
            opacity: open
            clip: open < 1
            visible: open > 0
            PanelPlace {
                id: thread
                objectName: "answeredThread"
                active: row.note.replying || threadHolder.open > 0
                width: parent.width
                transform: Translate { y: -(1 - threadHolder.open) * thread.height }
                properties: ({ film: row.film, noteID: row.note.id })
                sourceComponent: row.thread
            }
        }
    }

    // The keep-rule popover, while this row's rule is being kept.
    KitPopover {
        id: keepPopover
        objectName: "keepRulePopover"
        presented: row.answers.keepingNoteID === row.note.id
        edge: "bottom"
        onDismissed: row.answers.endKeeping()
        // Made as it opens, as every popover's content: it takes the film's
        // styles of that moment.
        KeepRulePopover {
            answers: row.answers
            noteID: row.note.id
        }
    }
    // The revert question, while this row's change is the one to revert.
    KitPopover {
        objectName: "revertPopoverHost"
        presented: row.answers.revertNoteID === row.note.id && row.answers.revertCutID !== ""
        edge: "bottom"
        onDismissed: row.answers.endReverting()
        RevertPopover {
            film: row.film
            noteID: row.note.id
            cutID: row.answers.revertCutID
        }
    }
    GateMenu {
        id: menu
        objectName: "answeredMenu"
        anchor: row
        onChosen: index => row.answers.chooseMenu(row.note.id, index)
    }
    HairlineBorder {
        anchors.fill: parent
        bottomEdge: true
    }
}
