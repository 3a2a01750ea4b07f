import QtQuick
import Korvessan.Kit

// Two large brand marks, still at 0 and 2.8 s, side by side on black.
Rectangle {
    color: "black"
    Row {
        anchors.centerIn: parent
        ChromeMark { objectName: "mark-0"; width: 500; height: 500; size: 500; at: 0 }
        ChromeMark { objectName: "mark-2.8"; width: 500; height: 500; size: 500; at: 2.8 }
    }
}
