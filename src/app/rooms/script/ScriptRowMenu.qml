import QtQuick
import Korvessan
import Korvessan.Kit

// A row's context menu: a note on the row, editing its cells, the kind of
// its sound, moving, adding after and taking it out. Opening it leaves the
// selection as it is.
GateMenu {
    id: menu
    objectName: "scriptRowMenu"
    required property var page
    property string rowID: ""
    property var facts: ({})
    // `at`: the pointer, in the anchor's coordinates.
    function openAt(id, at) {
        rowID = id;
        facts = page.rowMenu(id);
        const kinds = (facts.kinds || []).map(k => ({ "title": k.title, "id": "kind:" + k.kind, "checked": !!k.on }));
        entries = [
            { "title": "Note on This Row", "id": "note" },
            { "title": "Edit Picture", "id": "picture" },
            { "title": facts.editSound || "Edit Words", "id": "sound" },
            { "title": "Sound", "id": "soundKinds", "entries": kinds.concat([
                { "divider": true },
                { "title": "Their Own Words", "id": "ownWords", "checked": !!facts.ownWords,
                  "disabled": !facts.ownWordsEnabled }]) },
            { "divider": true },
            { "title": "Move Up", "id": "up", "disabled": !facts.canMoveUp },
            { "title": "Move Down", "id": "down", "disabled": !facts.canMoveDown },
            { "title": "Add a Row After", "id": "add" },
            { "divider": true },
            { "title": "Take Out Row", "id": "remove", "destructive": true }
        ];
        open(at);
    }
    onChosen: id => {
        if (id.startsWith("kind:"))
            page.chooseSoundKind(rowID, id.slice(5));
        else if (id === "note")
            page.noteOnRow(rowID);
        else if (id === "picture")
            page.edit("picture", rowID);
        else if (id === "sound")
            page.edit("sound", rowID);
        else if (id === "ownWords")
            page.setOwnWords(rowID, !facts.ownWords);
        else if (id === "up" || id === "down")
            page.moveRow(rowID, id === "up" ? -1 : 1);
        else if (id === "add")
            page.addRowAfter(rowID);
        else if (id === "remove")
            page.removeRow(rowID);
    }
}
