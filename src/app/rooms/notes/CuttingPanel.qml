import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The column beside the picture while the editor cuts the notes turnover:
// where it stands, why it stopped, what it asks, a clash between two notes,
// one row per note, and what the director may do meanwhile.
Item {
    id: panel
    objectName: "cuttingPanelView"
    required property var film
    readonly property bool failed: cuttingModel.failed
    // The desktop's own reduce-motion setting, followed as it changes, drops
    // the cards' lift. Moves keep running, with the reduced motion's curve
    // while the interface asks for it.
    readonly property bool still: (Gate.motionSetting, Gate.desktopReducesMotion())
    // Nothing moves while the panel first lays itself out: only changes after
    // its first frame do. (Told on the window's own thread, a frame ahead of
    // the layout it draws.)
    property bool moving: false
    property int frames: 0
    Connections {
        target: panel.Window.window
        enabled: !panel.moving
        function onAfterAnimating() {
            if (++panel.frames >= 2) panel.moving = true;
        }
    }

    component Settle: MotionAnimation { motion: "settle" }
    component Glide: MotionAnimation { motion: "glide" }

    CuttingModel {
        id: cuttingModel
        film: panel.film
        tracking: true
    }
    QuestionsModel {
        id: blockers
        film: panel.film
        newestFirst: true
    }

    // Only while the turnover failed: Ctrl+R retries (the cut room's reply key is off then).
    Shortcut {
        objectName: "retryShortcut"
        sequence: "Ctrl+R"
        enabled: cuttingModel.failed
        onActivated: cuttingModel.retry()
    }

    Column {
        anchors.fill: parent
        Column {
            id: head
            objectName: "cuttingHead"
            x: 16
            width: parent.width - 32
            topPadding: 16
            bottomPadding: 13
            spacing: 8
            Item {
                width: parent.width
                height: 22
                GateText {
                    objectName: "cuttingTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: cuttingModel.title
                    textFormat: Text.PlainText
                    font: Gate.brandFont(17, 112, 700)
                    color: Gate.text.primary
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                MoreMenu {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    label: "More"
                    items: cuttingModel.menu
                    onPicked: index => cuttingModel.act(cuttingModel.menu[index].action)
                }
            }
            GateText {
                objectName: "cuttingSubline"
                width: parent.width
                text: cuttingModel.subline
                wrapMode: Text.Wrap
                font: Gate.font.small
                color: Gate.text.tertiary
                lineHeight: 17.4
            }
        }
        KitScrollView {
            id: scroller
            width: parent.width
            height: panel.height - head.height - foot.height
            contentWidth: width
            contentHeight: list.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: list
                width: scroller.width
                // What stands below a card that comes or goes slides with it.
                move: Transition {
                    enabled: panel.moving
                    Settle { property: "y" }
                }
                Loader {
                    active: cuttingModel.failed && !!cuttingModel.failure
                    visible: active
                    width: list.width
                    sourceComponent: cuttingModel.editorStopped ? editorStopped : turnoverError
                    Component {
                        id: editorStopped
                        EditorStoppedNotice {
                            width: list.width
                            cutting: cuttingModel
                            stopped: cuttingModel.editorStopped
                        }
                    }
                    Component {
                        id: turnoverError
                        ErrorNotice {
                            width: list.width
                            cutting: cuttingModel
                            failure: cuttingModel.failure
                        }
                    }
                }
                ListView {
                    id: questionList
                    objectName: "cuttingQuestions"
                    // Above the rows: while they glide down to make room for
                    // a card that comes in, they pass under it, never over it.
                    z: 1
                    width: list.width
                    // What its cards take: a card grows as its text wraps,
                    // and the view's own content height can keep the first
                    // height it laid out, leaving the rows under the card.
                    height: contentItem.childrenRect.height
                    interactive: false
                    model: KeyedRows { source: blockers.cards }
                    delegate: Item {
                        id: question
                        required property var row
                        // How far above its place a card stands while it comes or goes.
                        property real lift: 0
                        // A card fades in over a ground of its own, which the rows pass under.
                        property real reveal: 1
                        width: list.width
                        implicitHeight: slot.implicitHeight
                        // The ground comes with the card: whole from the first frame, it
                        // hid the rows still standing there before the card showed.
                        Rectangle {
                            objectName: "cuttingQuestionGround"
                            anchors.fill: parent
                            color: Gate.surface.ground
                            opacity: question.reveal
                        }
                        Loader {
                            id: slot
                            width: list.width
                            opacity: question.reveal
                            transform: Translate { y: question.lift }
                            sourceComponent: question.row.cant ? cantCard : questionCard
                        }
                        Component {
                            id: cantCard
                            CantNotice {
                                width: list.width
                                inset: true
                                questions: blockers
                                card: question.row
                            }
                        }
                        Component {
                            id: questionCard
                            Item {
                                width: list.width
                                implicitHeight: card.implicitHeight + 24
                                QuestionCard {
                                    id: card
                                    x: 16
                                    y: 12
                                    width: list.width - 32
                                    questions: blockers
                                    card: question.row
                                }
                            }
                        }
                    }
                    // Cards fade in and out from 8 points above; with the desktop reducing motion they only fade.
                    add: Transition {
                        enabled: panel.moving
                        Settle { property: "reveal"; from: 0; to: 1 }
                        Settle { property: "lift"; from: panel.still ? 0 : -8; to: 0 }
                    }
                    remove: Transition {
                        enabled: panel.moving
                        Settle { property: "opacity"; to: 0 }
                        Settle { property: "lift"; to: panel.still ? 0 : -8 }
                    }
                    displaced: Transition {
                        enabled: panel.moving
                        Settle { property: "y" }
                    }
                }
                Item {
                    id: conflictSlot
                    objectName: "conflictSlot"
                    width: list.width
                    readonly property bool shown: !!cuttingModel.conflict
                    // The last conflict shown, kept while its card fades out:
                    // set by hand, as a binding would empty the card's words
                    // the moment a question takes the conflict away.
                    property var card
                    Component.onCompleted: card = cuttingModel.conflict
                    // The card comes and goes in one change: it fades whole as
                    // its place closes, and the rows glide up under it, so its
                    // words stand to the end and nothing jumps.
                    property real amount: shown ? 1 : 0
                    Behavior on amount {
                        enabled: panel.moving
                        Settle {}
                    }
                    z: 1
                    height: conflictCard.height * amount
                    // Read from the fade itself: the card is kept from the
                    // change's first moment, never made again as the fade starts.
                    visible: shown || amount > 0
                    opacity: amount
                    Connections {
                        target: cuttingModel
                        function onChanged() {
                            if (cuttingModel.conflict) conflictSlot.card = cuttingModel.conflict;
                        }
                    }
                    Loader {
                        id: conflictCard
                        active: conflictSlot.visible && !!conflictSlot.card
                        width: list.width
                        sourceComponent: ConflictNotice {
                            width: list.width
                            cutting: cuttingModel
                            card: conflictSlot.card
                        }
                    }
                }
                ListView {
                    id: stepList
                    objectName: "cuttingSteps"
                    width: list.width
                    height: contentHeight
                    interactive: false
                    model: KeyedRows { source: cuttingModel.rows }
                    delegate: StepRow {
                        required property var row
                        width: list.width
                        cutting: cuttingModel
                        step: row
                    }
                    // Rows glide to their new places, the reduced motion's way while reduce motion holds.
                    add: Transition {
                        enabled: panel.moving
                        Glide { property: "opacity"; from: 0; to: 1 }
                    }
                    remove: Transition {
                        enabled: panel.moving
                        Glide { property: "opacity"; to: 0 }
                    }
                    move: Transition {
                        enabled: panel.moving
                        Glide { property: "y" }
                    }
                    moveDisplaced: Transition {
                        enabled: panel.moving
                        Glide { property: "y" }
                    }
                    displaced: Transition {
                        enabled: panel.moving
                        Glide { property: "y" }
                    }
                }
            }
        }
        Item {
            id: foot
            width: parent.width
            implicitHeight: footText.implicitHeight + 27
            height: implicitHeight
            HairlineBorder {
                anchors.fill: parent
                topEdge: true
            }
            GateText {
                id: footText
                objectName: "cuttingFoot"
                x: 16
                y: 13
                width: parent.width - 32 - (keyHint.visible ? keyHint.width + 16 : 0)
                text: cuttingModel.foot
                wrapMode: Text.Wrap
                font: Gate.font.small
                color: Gate.text.tertiary
                lineHeight: 17.4
            }
            GateText {
                id: keyHint
                objectName: "cuttingKeyHint"
                visible: cuttingModel.failed
                anchors.right: parent.right
                anchors.rightMargin: 16
                // Centred on the sentence, however many lines it takes.
                y: footText.y + (footText.height - height) / 2
                text: "Ctrl+R"
                font: Gate.uiFont(12, 400, true)
                color: Gate.text.tertiary
                lineHeight: 17.4
            }
        }
    }
    // Along the head's bottom edge, inside it and across the whole column:
    // a border takes no room of the layout.
    Hairline {
        objectName: "cuttingHeadLine"
        y: head.height - 1
        width: panel.width
        color: Gate.line.subtle
    }
}
