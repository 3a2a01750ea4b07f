import QtQuick
import QtQuick.Templates as T
import Korvessan.Kit

// The kit's scroll view: content that scrolls inside its box and stops at its
// ends, with the desktop's scroll indicators along the trailing and bottom
// edges shown whenever the content is larger than the view. An indicator
// can be dragged, and a click beside its thumb pages towards the click.
Flickable {
    id: view
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    component Indicator: T.ScrollBar {
        id: bar
        readonly property bool across: orientation === Qt.Horizontal
        // Shown exactly while there is more than the view holds.
        visible: size < 1
        policy: T.ScrollBar.AlwaysOn
        minimumSize: 0.08
        padding: 2
        implicitWidth: across ? 0 : 10
        implicitHeight: across ? 10 : 0
        contentItem: Rectangle {
            objectName: "scrollThumb"
            implicitWidth: 6
            implicitHeight: 6
            radius: 3
            color: Gate.text.secondary
            opacity: bar.pressed ? 0.9 : bar.hovered ? 0.7 : 0.45
        }
    }

    T.ScrollBar.vertical: Indicator {
        objectName: "verticalIndicator"
        orientation: Qt.Vertical
    }
    T.ScrollBar.horizontal: Indicator {
        objectName: "horizontalIndicator"
        orientation: Qt.Horizontal
    }
}
