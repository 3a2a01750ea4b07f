import QtQuick
import Korvessan

// The padded column a settings pane stacks its groups in.
Item {
    id: pane
    default property alias groups: column.data
    property real padding: 28
    width: parent ? parent.width : 940
    height: column.height + padding * 2

    Column {
        id: column
        x: pane.padding
        y: pane.padding
        width: pane.width - pane.padding * 2
        spacing: 22
    }
}
