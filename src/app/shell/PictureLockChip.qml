import QtQuick
import Korvessan
import QtQuick.Controls.Basic
import Korvessan.Kit

// "Picture locked" after the cut picker; hovering offers to unlock, a click
// asks first.
Item {
    id: lock
    objectName: "pictureLockChip"
    required property var view
    property bool hovered: area.containsMouse
    readonly property string help: "Unlock picture to change the edit"
    implicitWidth: chip.implicitWidth
    implicitHeight: chip.implicitHeight
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: "Picture locked. Unlock picture"

    Chip {
        id: chip
        style: "plain"
        text: lock.hovered ? "Unlock picture…" : "Picture locked"
        icon: lock.hovered ? "lock.open" : "lock.fill"
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: lock.view.unlockPicture()
    }
}
