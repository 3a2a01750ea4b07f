import QtQuick
import Korvessan

// The brief's choice of style; it comes with the styles views.
Unbuilt {
    objectName: "briefStylePicker"
    property var film
    what: "Choosing a style"
    height: implicitHeight
}
