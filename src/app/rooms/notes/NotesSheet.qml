import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The column beside the picture where the director reads and writes notes:
// the head (title, status, back button, More menu), the tabs, and the
// content and foot of the mode the film is in.
Item {
    id: notesSheet
    objectName: "notesSheet"
    required property var film
    // Gives the keyboard back to the room.
    signal leave
    readonly property alias sheet: model
    // The cut room's answered notes at the list's head, from the shell.
    property Component answered

    NotesSheetModel {
        id: model
        film: notesSheet.film
        onLeave: notesSheet.leave()
    }
    OutsideInbox {
        id: outsideInbox
        film: notesSheet.film
    }
    ReadBackModel {
        id: readBackModel
        film: notesSheet.film
    }
    QuestionsModel {
        id: questionsModel
        film: notesSheet.film
    }
    CuttingModel {
        id: cuttingModel
        film: notesSheet.film
    }

    Column {
        anchors.fill: parent
        spacing: 0

        // The head.
        Column {
            id: head
            objectName: "notesSheetHead"
            x: 16
            width: parent.width - 32
            topPadding: 16
            bottomPadding: 12
            spacing: 10
            Item {
                width: parent.width
                height: 22
                GateText {
                    objectName: "notesSheetTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    // The space after it has the row's 8 on either side.
                    width: parent.width - tools.width - 16
                    text: model.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Gate.text.primary
                    font: Gate.brandFont(17, 112, 700)
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Row {
                    id: tools
                    objectName: "notesSheetTools"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    GateButton {
                        objectName: "notesSheetBack"
                        visible: model.showsBack
                        anchors.verticalCenter: parent.verticalCenter
                        // A latest cut of a long name ends in an ellipsis,
                        // leaving the title half the line.
                        width: Math.min(implicitWidth, head.width / 2)
                        kind: "ghost"
                        size: "small"
                        text: model.backTitle
                        icon: "arrow.uturn.backward"
                        iconPixels: 9
                        iconWeight: Font.DemiBold
                        readonly property string help: "Back to the latest cut (esc)"
                        onClicked: model.back()
                    }
                    MoreMenu {
                        objectName: "notesSheetMore"
                        anchors.verticalCenter: parent.verticalCenter
                        label: "More"
                        items: model.menu
                        onPicked: index => model.act(model.menu[index].action)
                    }
                }
            }
            GateText {
                objectName: "notesSheetStatus"
                width: parent.width
                text: model.status
                wrapMode: Text.Wrap
                color: Gate.text.tertiary
                font: Gate.font.small
                lineHeight: 12 * 1.45
            }
        }

        SheetTabs {
            width: parent.width
            sheet: model
        }

        // The content, all the height the head, tabs and foot leave.
        Loader {
            id: content
            objectName: "notesSheetContent"
            width: parent.width
            height: notesSheet.height - head.height - 49 - foot.height
            sourceComponent: model.mode === "notes" ? noteList
                           : model.mode === "outside" ? outside
                           : model.mode === "readBack" && readBackModel.present ? readBackBody
                           : model.mode === "questions" ? questionsTab
                           : model.mode === "waiting" && cuttingModel.present ? waitingBody
                           : unbuiltBody
        }

        Loader {
            id: foot
            objectName: "notesSheetFoot"
            width: parent.width
            height: item ? item.implicitHeight : 0
            sourceComponent: model.mode === "waiting" ? lockedLine
                           : model.mode === "readBack" && readBackModel.present ? readBackFoot
                           : model.mode === "outside" ? outsideFoot
                           : model.mode === "questions" && model.readBackWaits && readBackModel.present ? readBackFoot
                           : model.mode === "questions" && cuttingModel.showsStatusFoot ? cuttingFoot
                           : null
        }
    }

    Component {
        id: noteList
        NoteList { sheet: model; answered: notesSheet.answered }
    }
    Component {
        id: outside
        OutsideTab { inbox: outsideInbox }
    }
    Component {
        id: unbuiltBody
        Unbuilt { what: "This view" }
    }
    Component {
        id: outsideFoot
        OutsideFoot { inbox: outsideInbox }
    }
    Component {
        id: readBackBody
        ReadBackBody {
            readBack: readBackModel
            onLeave: notesSheet.leave()
        }
    }
    Component {
        id: waitingBody
        WaitingBody {
            cutting: cuttingModel
            sheet: model
        }
    }
    Component {
        id: questionsTab
        QuestionsTab { questions: questionsModel }
    }
    Component {
        id: cuttingFoot
        CuttingStatusFoot { cutting: cuttingModel }
    }
    Component {
        id: readBackFoot
        ReadBackFoot { readBack: readBackModel }
    }
    Component {
        id: lockedLine
        Item {
            objectName: "notesSheetLocked"
            implicitHeight: locked.implicitHeight + 27
            GateText {
                id: locked
                x: 16
                y: 13
                width: parent.width - 32
                text: "Notes can’t be edited after turnover, only replied to."
                wrapMode: Text.Wrap
                color: Gate.text.tertiary
                font: Gate.font.small
                lineHeight: 12 * 1.45
            }
            HairlineBorder {
                anchors.fill: parent
                topEdge: true
            }
        }
    }
}
