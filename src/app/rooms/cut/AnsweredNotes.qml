import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The answered notes at the head of the notes sheet's list: their head, a
// row for each, and the head over the notes below.
Column {
    id: answered
    required property var film
    readonly property SheetAnswersModel answers: SheetAnswersModel {
        film: answered.film
    }
    // An answered note's conversation, for each row.
    property Component thread
    readonly property bool shown: answers ? answers.shown : false
    // The row of the selected answered note, for the list to scroll to.
    property Item selectedRow: null
    // The row of the answered note with this id, if it is listed here.
    function rowOf(id) {
        const made = rows.contentItem.children;
        for (let i = 0; i < made.length; ++i) {
            const line = made[i].line;
            if (line && line.note && line.note.id === id)
                return line;
        }
        return null;
    }

    AnsweredHeader {
        visible: answered.shown
        width: parent.width
        height: visible ? implicitHeight : 0
        answers: answered.answers
    }
    // Rows come fading in and go fading out where they stand, on the
    // settle, as their places open and close under them: the rows below and
    // the notes after the section move with them. Each row stands at the
    // foot of the one above at every moment, so a row that grows as its
    // words are laid out moves the others down. Known by their notes, the
    // rows live on as the answers change, so a reply opens where it is. The
    // list is as tall as its rows: the sheet's list scrolls them.
    Item {
        width: parent.width
        height: rows.contentItem.childrenRect.height
        visible: rows.count > 0 || height > 0
        ListView {
            id: rows
            objectName: "answeredRows"
            width: parent.width
            height: parent.height + 100000
            interactive: false
            model: KeyedRows { source: answered.shown ? answered.answers.rows : [] }
            delegate: Item {
                id: slot
                objectName: "answeredRowPlace"
                required property var row
                readonly property alias line: line
                // 0: gone, 1: in place; the place is that share of the row.
                property real presence: 1
                width: rows.width
                height: line.height * presence
                ListView.onAdd: {
                    leave.stop();
                    come.from = 0;
                    come.refresh();
                    come.restart();
                }
                ListView.onRemove: {
                    come.stop();
                    slot.ListView.delayRemove = true;
                    goAway.refresh();
                    leave.restart();
                }
                MotionAnimation {
                    id: come
                    motion: "settle"
                    target: slot
                    property: "presence"
                    to: 1
                }
                SequentialAnimation {
                    id: leave
                    MotionAnimation {
                        id: goAway
                        motion: "settle"
                        target: slot
                        property: "presence"
                        to: 0
                    }
                    PropertyAction {
                        target: slot
                        property: "ListView.delayRemove"
                        value: false
                    }
                }
                AnsweredNoteRow {
                    id: line
                    width: rows.width
                    opacity: slot.presence
                    answers: answered.answers
                    note: slot.row
                    thread: answered.thread
                    readonly property bool picked: slot.row.selected === true
                    onPickedChanged: {
                        if (picked)
                            answered.selectedRow = this;
                        else if (answered.selectedRow === this)
                            answered.selectedRow = null;
                    }
                    Component.onCompleted: if (picked) answered.selectedRow = this
                    Component.onDestruction: if (answered.selectedRow === this) answered.selectedRow = null
                }
            }
        }
    }
    NotesBelowHeader {
        visible: answered.answers ? answered.answers.belowTitle !== "" : false
        width: parent.width
        height: visible ? implicitHeight : 0
        title: answered.answers ? answered.answers.belowTitle : ""
    }
}
