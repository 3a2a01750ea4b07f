import QtQuick
import Korvessan

// The padded column a settings pane stacks its groups in.
Item {
    id: pane
    default property alias groups: column.data
    // 28 at the sides, 4 above and 22 below; the groups space themselves.
    property real padding: 28
    property real topPadding: 4
    property real bottomPadding: 22
    width: parent ? parent.width : 940
    height: column.height + topPadding + bottomPadding

    Column {
        id: column
        x: pane.padding
        y: pane.topPadding
        width: pane.width - pane.padding * 2
    }
}
