import QtQuick

Loader {
    source: "../rooms/cut/OwnLine.qml"
}
