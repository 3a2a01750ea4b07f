import QtQuick
import QtQuick.Templates as T
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The notes on the watched cut, one row per note keyed by its id, built as
// they scroll into view, kept while other notes come and go, and scrolled to
// the selection; an empty state with a
// way to watch the cut while there is none.
Item {
    id: list
    required property NotesSheetModel sheet
    // The cut room's answered notes at the list's head, which the shell sets
    // in place; made with the film, and showing `shown`.
    property Component answered
    readonly property int count: view.count
    readonly property bool answersShown: view.headerItem && view.headerItem.item ? view.headerItem.item.shown === true
                                                                                 : false

    ListView {
        id: view
        objectName: "noteListView"
        anchors.fill: parent
        visible: shows
        clip: true
        model: list.sheet.rows
        header: PanelPlace {
            width: view.width
            properties: ({ film: list.sheet.film })
            sourceComponent: list.answered
        }
        // The answered notes come into the head after a reload: a list
        // at its head shows them, not the rows under them.
        readonly property HoldAtHead headHold: HoldAtHead { flickable: view }
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: KitScrollIndicator {}
        // The keyboard falls to the list when the row being written is
        // dropped, until its field is built again: what is typed meanwhile
        // goes on with the note's words, never to the room's keys.
        Keys.onPressed: event => {
            if (!view.activeFocus || view.Window.activeFocusItem !== view || list.sheet.editingNoteID === "")
                return;
            const mods = event.modifiers & ~(Qt.KeypadModifier | Qt.GroupSwitchModifier | Qt.ShiftModifier);
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                if (!(event.modifiers & Qt.ShiftModifier))
                    event.accepted = list.sheet.keepDraft();
                else
                    event.accepted = list.sheet.typeInDraft("\n");
            } else if (event.key === Qt.Key_Backspace) {
                event.accepted = list.sheet.eraseInDraft();
            } else if (mods === 0 && event.text !== "" && event.text.charCodeAt(0) >= 32 && event.text !== "\u007f") {
                event.accepted = list.sheet.typeInDraft(event.text);
            }
        }
        Accessible.role: Accessible.List
        Accessible.name: "Notes on " + list.sheet.cutName
        // The rows a list shown afresh fills with stand at once, after the
        // empty state too; later ones open, the first under a head shown
        // alone among them.
        property bool filled: false
        readonly property bool shows: count > 0 || list.answersShown
        function settleFill() {
            if (!shows)
                filled = false;
            else if (!filled)
                Qt.callLater(() => view.filled = view.shows);
        }
        onShowsChanged: settleFill()
        Component.onCompleted: settleFill()
        // Rows fade in as they come and fade out as they go, as their places
        // open and close under them.
        delegate: ListRowPlace {
            id: place
            required property var row
            width: view.width
            opens: view.filled
            NoteRow {
                id: line
                width: place.width
                opacity: place.presence
                note: place.row
                sheet: list.sheet
                selected: list.sheet.selectedNoteID === place.row.id
                writing: list.sheet.editingNoteID === place.row.id
                // The list guesses the places of rows it hasn't built: as notes
                // arrive it may place the row being written out of view and drop
                // it, its composer and the keyboard with it. The row is brought
                // back at once, and its field takes the keyboard again.
                Component.onDestruction: if (writing && bringBack) bringBack.restart()
                // The composer that opens makes the row taller than when it was
                // shown: the row is shown whole again, the field with it.
                onHeightChanged: if (writing) bringBack.restart()
            }
        }
        Timer {
            id: bringBack
            interval: 0
            onTriggered: view.keepWritingInView(0)
        }
        function reveal(id) {
            const at = list.sheet.rowOf(id);
            if (at >= 0)
                positionViewAtIndex(at, ListView.Contain);
        }
        // The least movement that shows the row, with the snap. A row far
        // off is reached from a short way before it: a snap across a long
        // list built and dropped every row it passed, the row being written
        // among them, each time notes arrived.
        function glideTo(id) {
            following = null;
            const at = list.sheet.rowOf(id);
            if (at < 0) {
                // An answered note selected as a note: its row in the head.
                const head = view.headerItem ? view.headerItem.item : null;
                const answered = head && head.rowOf ? head.rowOf(id) : null;
                if (answered)
                    glideToItem(answered);
                return;
            }
            scrolling.stop();
            const from = contentY;
            positionViewAtIndex(at, ListView.Contain);
            const to = contentY;
            const reach = Math.min(height / 2, 200);
            contentY = Math.max(to - reach, Math.min(to + reach, from));
            scrollTo(to);
        }
        // An answered note's row in the head, the least movement that shows it.
        function glideToItem(item) {
            following = item;
            scrolling.stop();
            follow();
        }
        // The head's rows may still be coming in and growing as the list
        // glides to one of them, moving it: the glide follows the row to
        // where it stands, until the list is moved or another row is sought.
        property Item following: null
        function follow() {
            const item = following;
            if (!item)
                return;
            const top = item.mapToItem(contentItem, 0, 0).y;
            const bottom = top + item.height;
            const at = scrolling.running ? scrolling.to : contentY;
            let to = at;
            if (top < at)
                to = Math.max(originY, top);
            else if (bottom > at + height)
                to = Math.min(bottom - height, top);
            if (Math.abs(to - at) < 0.5)
                return;
            scrolling.stop();
            scrollTo(to);
        }
        onMovementStarted: following = null
        Connections {
            target: view.following ? view.headerItem : null
            function onYChanged() {
                Qt.callLater(view.follow);
            }
            function onHeightChanged() {
                Qt.callLater(view.follow);
            }
        }
        function scrollTo(y) {
            if (Math.abs(y - contentY) < 0.5)
                return;
            scrolling.refresh();
            scrolling.from = contentY;
            scrolling.to = y;
            scrolling.start();
        }
        MotionAnimation {
            id: scrolling
            objectName: "noteListScroll"
            target: view
            property: "contentY"
            motion: "snap"
            onFinished: view.follow()
        }
        // Notes that come or go before the note being written would push its
        // row out of view, and its composer, with the keyboard, with it; a
        // glide on its way there would take it out again. Notes after it
        // move nothing.
        function keepWritingInView(first) {
            const id = list.sheet.editingNoteID;
            if (id === "" || !list.sheet.rowAtOrAfter(id, first))
                return;
            following = null;
            scrolling.stop();
            reveal(id);
        }
    }
    Connections {
        target: list.sheet.rows
        function onRowsInserted(parent, first, last) {
            view.keepWritingInView(first);
        }
        function onRowsRemoved(parent, first, last) {
            view.keepWritingInView(first);
        }
        function onRowsMoved() {
            view.keepWritingInView(0);
        }
    }
    Connections {
        target: list.sheet
        // Not on the list's first showing: only a later selection scrolls.
        property string last
        property string lastWriting
        Component.onCompleted: {
            last = list.sheet.selectedNoteID;
            lastWriting = list.sheet.editingNoteID;
        }
        function onChanged() {
            const id = list.sheet.selectedNoteID;
            if (id !== last)
                view.following = null;
            if (id !== last && id !== "") view.glideTo(id);
            last = id;
            // A note opened for writing stands where it is shown at once, its
            // composer built there and left there: a glide would carry the
            // row, and the field with the keyboard, out and back again.
            const writing = list.sheet.editingNoteID;
            if (writing !== lastWriting && writing !== "") {
                view.following = null;
                scrolling.stop();
                view.reveal(writing);
            }
            lastWriting = writing;
        }
    }
    // The answered note selected in the head: its row, not when the list first appears.
    Connections {
        target: view.headerItem ? view.headerItem.item : null
        ignoreUnknownSignals: true
        function onSelectedRowChanged() {
            const row = view.headerItem.item.selectedRow;
            if (row) view.glideToItem(row);
        }
    }
    EmptyStateView {
        objectName: "noteListEmpty"
        anchors.fill: parent
        visible: view.count === 0 && !list.answersShown
        title: "No notes on " + list.sheet.cutName + " yet."
        message: "Press N to mark a moment, or point at something with the tools under the picture."
        GateButton {
            objectName: "noteListWatch"
            kind: "ghost"
            // Inside the empty state's padding, however long the cut's name.
            width: Math.min(implicitWidth, list.width - 80)
            text: "Watch " + list.sheet.cutName
            enabled: list.sheet.watchEnabled
            onClicked: list.sheet.watchThrough()
        }
    }
}
