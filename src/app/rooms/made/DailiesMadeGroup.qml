import QtQuick
import Korvessan
import Korvessan.Kit

// The media made for the film, as a group of the Dailies sidebar's list under
// the two bins. A film keeps no made records yet, so the group shows nothing
// and takes no room; its heading and rows come with the made records.
Item {
    id: madeGroup
    objectName: "dailiesMadeGroup"
    property var model
    visible: false
    width: parent ? parent.width : 0
    height: 0
}
