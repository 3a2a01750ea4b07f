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
            x: 16
            width: parent.width - 32
            topPadding: 16
            bottomPadding: 13
            spacing: 8
            Item {
                width: parent.width
                height: 22
                Text {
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
            Text {
                objectName: "cuttingSubline"
                width: parent.width
                text: cuttingModel.subline
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Gate.font.small
                color: Gate.text.tertiary
                lineHeightMode: Text.FixedHeight
                lineHeight: 17.4
            }
        }
        Hairline { width: parent.width; color: Gate.line.subtle }
        Flickable {
            id: scroller
            width: parent.width
            height: panel.height - head.height - 1 - foot.height
            contentWidth: width
            contentHeight: list.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: list
                width: scroller.width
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
                Repeater {
                    model: blockers.cards
                    delegate: Loader {
                        required property var modelData
                        width: list.width
                        sourceComponent: modelData.cant ? cantCard : questionCard
                        Component {
                            id: cantCard
                            CantNotice {
                                width: list.width
                                inset: true
                                questions: blockers
                                card: modelData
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
                                    card: modelData
                                }
                            }
                        }
                    }
                }
                Loader {
                    active: !!cuttingModel.conflict
                    visible: active
                    width: list.width
                    sourceComponent: ConflictNotice {
                        width: list.width
                        cutting: cuttingModel
                        card: cuttingModel.conflict
                    }
                }
                Repeater {
                    model: cuttingModel.rows
                    delegate: StepRow {
                        required property var modelData
                        width: list.width
                        cutting: cuttingModel
                        step: modelData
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
            Text {
                id: footText
                objectName: "cuttingFoot"
                x: 16
                y: 13
                width: parent.width - 32 - (keyHint.visible ? keyHint.width + 8 : 0)
                text: cuttingModel.foot
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Gate.font.small
                color: Gate.text.tertiary
            }
            Text {
                id: keyHint
                visible: cuttingModel.failed
                anchors.right: parent.right
                anchors.rightMargin: 16
                y: 13
                text: "Ctrl+R"
                font: Gate.uiFont(12, 400, true)
                color: Gate.text.tertiary
            }
        }
    }
}
