import QtQuick

Column {
    property Component notes
    OwnLine {}
    SharedLine {}
    NoteLine {}
    NoteCounter { id: counter }
    Loader { source: "../notes/NoteLine.qml" }
    Loader { source: "qrc:/Korvessan/rooms/notes/NoteLine.qml" }
    Loader { source: "qrc:/Korvessan/rooms/cut/OwnLine.qml" }
    Loader { sourceComponent: notes }
    NoteTally {}
}
