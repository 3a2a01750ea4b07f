import QtQuick
import QtQuick.Templates as T
import Korvessan as K

Column {
    Loader { source: Qt.resolvedUrl("../notes/NoteLine.qml") }
    Component.onCompleted: Qt.createComponent("../notes/NoteLine.qml")
    NoteLine
    {
    }
    Korvessan.NoteLine {}
    K.NoteLine {}
    T.Popup {}
    Loader { source: Qt.resolvedUrl("OwnLine.qml") }
    OwnLine
    {
    }
}
