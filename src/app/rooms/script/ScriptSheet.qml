import QtQuick
import Korvessan
import Korvessan.Kit

// The sheet of notes and questions beside the script.
Rectangle {
    id: sheet
    required property var page
    required property var film
    color: Gate.surface.ground
    Rectangle {
        width: 1
        height: parent.height
        color: Gate.line.subtle
    }
}
