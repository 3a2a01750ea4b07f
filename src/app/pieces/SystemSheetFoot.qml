import QtQuick
import Korvessan
import Korvessan.Kit

// A system sheet's foot: one row across the sheet's width under a hairline,
// vertically centred, 8 apart, 22 either side, 14 above and 18 below. What
// stands in it stands in the middle, unless the sheet fills the row (its
// spacer before the buttons).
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
        leftPadding: Math.max(0, (width - content()) / 2)
        function content() {
            let w = 0;
            let shown = 0;
            for (let i = 0; i < children.length; ++i) {
                if (!children[i].visible) continue;
                w += children[i].width;
                ++shown;
            }
            return w + Math.max(0, shown - 1) * spacing;
        }
        // Each item on the row's middle, whatever the sheet puts in it.
        function centre() {
            for (let i = 0; i < children.length; ++i)
                children[i].anchors.verticalCenter = row.verticalCenter;
        }
        onChildrenChanged: centre()
        Component.onCompleted: centre()
    }
}
