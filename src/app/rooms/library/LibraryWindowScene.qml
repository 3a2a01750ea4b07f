import QtQuick
import Korvessan
import Korvessan.Kit

// The Library window as a drawing shows it: the entry and shelf it is given,
// one moment, nothing started.
LibraryWindow {
    id: scene
    required property string chosenID
    required property string shelf
    width: 1180
    height: 760
    initial: chosenID
    kind: shelf
    still: true
}
