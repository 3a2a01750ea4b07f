import QtQuick
import QtTest
import Korvessan
import Korvessan.Notes

// The composer and the Outside tab load and show their resting states
// without a film: the empty inbox with its share button, the foot's line,
// and the composer's field, picker and Done.
Item {
    id: root
    width: 420
    height: 600

    OutsideInbox { id: inbox }

    TestCase {
        name: "NotesViews"
        when: windowShown

        function texts(item, out) {
            if (!item) return out;
            if (typeof item.text === "string" && item.visible) out.push(item.text);
            if (item.children)
                for (let i = 0; i < item.children.length; ++i) texts(item.children[i], out);
            return out;
        }

        function test_outsideTabWithoutNotes() {
            const tab = createTemporaryObject(outsideTab, root, {width: 400, height: 500, inbox: inbox});
            verify(tab);
            const shown = texts(tab, []);
            verify(shown.indexOf("The editor won’t see these until you accept them.") >= 0, shown);
            verify(shown.indexOf("No outside notes.") >= 0, shown);
            verify(shown.indexOf("Share this cut…") >= 0, shown);
            const foot = createTemporaryObject(outsideFoot, root, {width: 400, inbox: inbox});
            compare(findChild(foot, "footLine").text, "No screening link for this cut yet");
        }

        function test_composerWithoutAFilm() {
            const writing = createTemporaryObject(noteWriting, root, {width: 380});
            verify(writing);
            compare(writing.field.placeholder, "What should it feel like?");
            compare(writing.field.label, "Note  words");
            verify(findChild(writing, "kindPicker"));
            verify(findChild(writing, "doneButton"));
            verify(!findChild(writing, "suggestionLine").visible);
            compare(writing.field.height, 44);
        }
    }

    Component { id: outsideTab; OutsideTab {} }
    Component { id: outsideFoot; OutsideFoot {} }
    Component { id: noteWriting; NoteWriting {} }
}
