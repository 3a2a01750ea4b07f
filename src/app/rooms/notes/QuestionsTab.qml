import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// What the editor has asked: open questions as cards to answer in place,
// then the answered ones of this turnover as quiet lines.
Item {
    id: tab
    objectName: "questionsTab"
    required property var questions
    readonly property bool empty: questions.cards.length === 0 && questions.answered.length === 0

    EmptyStateView {
        objectName: "questionsEmpty"
        visible: tab.empty
        anchors.fill: parent
        title: "No questions."
        message: "When the editor needs you to decide something, it asks here."
    }
    KitScrollView {
        visible: !tab.empty
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            x: 12
            width: tab.width - 24
            topPadding: 14
            bottomPadding: 14
            spacing: 12
            // The open questions, known by their ids: a card comes and goes
            // with a fade and a move from 8 points above (a fade alone under
            // reduced motion), the others gliding to their places. The column
            // gives the cards the height they take; the list reaches far below
            // it, as a list runs a card's coming only inside its own height
            // and a new card comes below the others.
            Item {
                width: column.width
                height: cards.contentItem.childrenRect.height
                visible: cards.count > 0
                ListView {
                    id: cards
                    objectName: "questionCards"
                    width: column.width
                    height: parent.height + 100000
                    interactive: false
                    spacing: 12
                    // The desktop's own reduce-motion setting drops the lift; the fade stays.
                    readonly property real lift: (Gate.motionSetting, Gate.desktopReducesMotion()) ? 0 : -8
                    model: KeyedRows { source: tab.questions.cards }
                    // The cards the tab first shows with stand at once; later
                    // ones open their places, the rows below following them.
                    property bool filled: false
                    onCountChanged: if (count > 0 && !filled) Qt.callLater(() => cards.filled = true)
                    delegate: ListRowPlace {
                        id: cardPlace
                        objectName: "questionCardPlace"
                        required property var row
                        readonly property var modelData: row
                        width: column.width
                        motion: "glide"
                        opens: cards.filled
                        Loader {
                            width: column.width
                            opacity: cardPlace.presence
                            transform: Translate { y: (1 - cardPlace.presence) * cards.lift }
                            sourceComponent: cardPlace.modelData.cant ? cantCard : questionCard
                        }
                        Component {
                            id: cantCard
                            CantNotice {
                                width: column.width
                                questions: tab.questions
                                card: modelData
                            }
                        }
                        Component {
                            id: questionCard
                            QuestionCard {
                                width: column.width
                                questions: tab.questions
                                card: modelData
                                primary: modelData.primary
                                steel: true
                            }
                        }
                    }
                }
            }
            GateText {
                objectName: "answeredCaption"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Answered questions stay here, under the note they belong to."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Gate.font.caption
                color: Gate.text.tertiary
            }
            Repeater {
                model: tab.questions.answered
                delegate: Row {
                    required property var modelData
                    objectName: "answeredLine"
                    x: 2
                    width: column.width - 4
                    spacing: 9
                    GemMark {
                        id: answeredGem
                        y: 5
                        size: 6
                    }
                    Column {
                        width: parent.width - answeredGem.width - 9
                        spacing: 2
                        GateText {
                            width: parent.width
                            text: modelData.text
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font: Gate.font.small
                            color: Gate.text.secondary
                        }
                        GateText {
                            objectName: "answerSummary"
                            width: parent.width
                            text: modelData.summary
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Gate.font.small
                            color: Gate.text.tertiary
                        }
                    }
                }
            }
        }
    }
}
