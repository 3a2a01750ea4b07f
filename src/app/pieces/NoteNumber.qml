import QtQuick
import Korvessan
import Korvessan.Kit

// A note's number, "–" until it has one; an outside viewer's note in the
// secondary text colour, the director's in the director's voice. Digits keep
// their width as the number changes.
GateText {
    id: badge
    // The note's number; a negative or absent value means none yet.
    property var number
    property bool outside: false
    property real size: 14
    readonly property bool numbered: number !== undefined && number !== null && number >= 0
    text: numbered ? String(number) : "–"
    textFormat: Text.PlainText
    maximumLineCount: 1
    color: outside ? Gate.text.secondary : Gate.voice.director
    font: Gate.uiFont(size, 600, true)
}
