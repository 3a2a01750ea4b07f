import QtQuick
import Korvessan
import Korvessan.Kit

// A system sheet's foot: one row across the sheet's width under a hairline,
// vertically centred, 8 apart, 22 either side, 14 above and 18 below; the
// sheet lays out what goes in it.
Item {
    id: foot
    default property alias content: row.data
    width: parent ? parent.width : 640
    implicitHeight: row.height + 14 + 18
    height: implicitHeight

    SystemHairline { width: parent.width }
    Row {
        id: row
        x: 22
        y: 14
        width: foot.width - 44
        spacing: 8
        // Each item on the row's middle, whatever the sheet puts in it.
        function centre() {
            for (let i = 0; i < children.length; ++i)
                children[i].anchors.verticalCenter = row.verticalCenter;
        }
        onChildrenChanged: centre()
        Component.onCompleted: centre()
    }
}
