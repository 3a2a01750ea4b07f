import QtQuick

Loader {
    source: "../rooms/notes/NoteLine.qml"
}
