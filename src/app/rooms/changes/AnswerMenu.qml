import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Changes

// The context menu of an answered note: its entries are worked out afresh
// each time it opens, plain titles, greyed when they cannot be chosen.
GateMenu {
    id: menu
    objectName: "answerMenu"
    required property var film
    required property string noteID

    readonly property AnswerMenuView model: AnswerMenuView {
        film: menu.film
        noteID: menu.noteID
    }

    // `at`: the pointer, in the anchor's coordinates.
    function show(at) {
        entries = model.open().map(e => e.divider ? { "divider": true }
                                                  : { "title": e.title, "disabled": !e.enabled });
        open(at);
    }
    onChosen: place => model.pick(place)
}
