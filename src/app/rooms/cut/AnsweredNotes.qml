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
        for (let i = 0; i < made.count; ++i) {
            const slot = made.itemAt(i);
            const line = slot ? slot.line : null;
            if (line && !slot.leaving && line.note && line.note.id === id)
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
    // the notes after the section move with them. A leaving row keeps its
    // place in the list until its place has closed, so every row stands at
    // the foot of the one above at every moment, and a row is cut at the
    // foot of its place while that place opens or closes, never drawn over
    // the next. Known by their notes, the rows live on as the answers
    // change, so a reply opens where it is. The list is as tall as its rows:
    // the sheet's list scrolls them.
    Column {
        id: rows
        objectName: "answeredRows"
        width: parent.width
        visible: listed.count > 0
        readonly property int count: listed.count
        Repeater {
            id: made
            // Rows made before the list is first laid out stand at once.
            property bool ready: false
            Component.onCompleted: ready = true
            model: KeyedRows {
                id: listed
                keepsLeaving: true
                source: answered.shown ? answered.answers.rows : []
            }
            delegate: Item {
                id: slot
                objectName: "answeredRowPlace"
                required property var row
                required property string rowKey
                required property bool leaving
                readonly property alias line: line
                // 0: gone, 1: in place; the place is that share of the row.
                property real presence: 1
                width: rows.width
                height: line.height * presence
                clip: presence < 1
                Component.onCompleted: {
                    if (made.ready && !leaving) {
                        presence = 0;
                        come.refresh();
                        come.restart();
                    }
                }
                onLeavingChanged: {
                    if (leaving) {
                        come.stop();
                        goAway.refresh();
                        leave.restart();
                    } else {
                        leave.stop();
                        come.refresh();
                        come.restart();
                    }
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
                    ScriptAction {
                        script: listed.release(slot.rowKey)
                    }
                }
                AnsweredNoteRow {
                    id: line
                    width: rows.width
                    opacity: slot.presence
                    answers: answered.answers
                    note: slot.row
                    thread: answered.thread
                    readonly property bool picked: slot.row.selected === true && !slot.leaving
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
