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
        const was = known && (place.x !== at.x || place.y !== at.y);
        at = place;
        known = true;
        return was;
    }
    function forget() {
        known = false;
    }
}
