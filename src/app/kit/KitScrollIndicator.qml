import QtQuick
import QtQuick.Templates as T
import Korvessan.Kit

// The desktop's scroll indicator for any scrolling view (a list, a grid, a
// flickable): attached as `ScrollBar.vertical` or `.horizontal`, it shows its
// thumb whenever the content is larger than the view, at rest too, and
// hides when all of it fits. It can be dragged, and a click beside its thumb
// pages towards the click.
T.ScrollBar {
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
