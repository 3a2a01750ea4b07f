import QtQuick

// Whether the pointer over a list has moved. Rows that slide or are made
// anew under a pointer at rest (as the list scrolls, or its results change
// with each letter typed) hear it enter them too, and must not take the
// choice the keys made. `moved(at)` takes the pointer's place in the window;
// `forget()` when the list opens afresh, so a pointer it opens under picks
// nothing until it moves.
QtObject {
    property point at: Qt.point(-1, -1)
    property bool known: false
    function moved(place) {
        // A place mapped back from a row that scales or slides under the
        // pointer differs from the last by a rounding, not a move.
        const was = known && (Math.abs(place.x - at.x) >= 0.5 || Math.abs(place.y - at.y) >= 0.5);
        at = place;
        known = true;
        return was;
    }
    function forget() {
        known = false;
    }
}
