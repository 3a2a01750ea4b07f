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
        for (let i = 0; i < made.length; ++i)
            if (made[i].objectName === "answeredNoteRow" && made[i].note && made[i].note.id === id)
                return made[i];
        return null;
    }

    AnsweredHeader {
        visible: answered.shown
        width: parent.width
        height: visible ? implicitHeight : 0
        answers: answered.answers
    }
    // Rows come fading in, go fading out and the others settle to their
    // places. Known by their notes, the rows live on as the answers change,
    // so a reply opens where it is. The list is as tall as its rows, a row
    // on its way out included: the sheet's list scrolls them.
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
            add: MotionTransition {}
            remove: MotionTransition { kind: "remove" }
            displaced: MotionTransition { kind: "displaced" }
            delegate: AnsweredNoteRow {
                required property var row
                width: rows.width
                answers: answered.answers
                note: row
                thread: answered.thread
                readonly property bool picked: row.selected === true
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
    NotesBelowHeader {
        visible: answered.answers ? answered.answers.belowTitle !== "" : false
        width: parent.width
        height: visible ? implicitHeight : 0
        title: answered.answers ? answered.answers.belowTitle : ""
    }
}
