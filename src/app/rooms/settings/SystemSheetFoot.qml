import QtQuick
import Korvessan
import Korvessan.Kit

// A system sheet's foot: one row across the sheet's width under a hairline;
// the sheet lays out what goes in it.
Item {
    id: foot
    default property alias content: row.data
    width: parent ? parent.width : 640
    implicitHeight: row.height + 28
    height: implicitHeight

    Hairline { width: parent.width }
    Row {
        id: row
        x: 22
        width: foot.width - 44
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
