import QtQuick
import Korvessan.Kit

// A sheet's button bar: the caller's leading controls at the left end and
// its trailing controls at the right end, in the caller's order.
Item {
    id: footer
    property alias leading: leadingRow.data
    property alias trailing: trailingRow.data
    // A system sheet's foot draws its line strongly while the desktop asks
    // for more contrast.
    property bool systemLine: false

    width: parent ? parent.width : implicitWidth
    // The spacer of at least 8 between them, the row's 8 on either side of it.
    implicitWidth: leadingRow.width + trailingRow.width + 8 + 8 + 8 + 44
    implicitHeight: Math.max(leadingRow.height, trailingRow.height) + 32

    Row {
        id: leadingRow
        objectName: "leading"
        x: 22
        y: 14 + (Math.max(leadingRow.height, trailingRow.height) - height) / 2
        spacing: 8
    }
    Row {
        id: trailingRow
        objectName: "trailing"
        x: footer.width - 22 - width
        y: 14 + (Math.max(leadingRow.height, trailingRow.height) - height) / 2
        spacing: 8
    }
    HairlineBorder {
        objectName: "footLine"
        topEdge: true
        color: footer.systemLine && Gate.highContrast ? Gate.line.strong : Gate.line.subtle
    }
}
