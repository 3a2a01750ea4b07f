import QtQuick
import Korvessan
import Korvessan.Kit

// A section's heading over its rows: its number, its title and its time.
Item {
    id: head
    property var item: ({})
    objectName: "heading-" + (item.section || "")
    implicitHeight: 18 + title.implicitHeight + 7

    GateText {
        id: number
        y: 18
        width: 30
        horizontalAlignment: Text.AlignRight
        text: String(head.item.number || 1)
        textFormat: Text.PlainText
        font: Gate.font.timecodeSmall
        color: Gate.text.disabled
        anchors.baseline: title.baseline
    }
    GateText {
        id: title
        objectName: "sectionTitle"
        x: 46
        y: 18
        width: parent.width - 46 - time.width - 16
        text: head.item.title || ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        readonly property font base: Gate.uiFont(12, 700, true)
        font: Qt.font({family: base.family, pointSize: base.pointSize, weight: base.weight, letterSpacing: 0.7})
        color: Gate.text.secondary
    }
    GateText {
        id: time
        anchors.right: parent.right
        anchors.baseline: title.baseline
        text: head.item.time || ""
        textFormat: Text.PlainText
        font: Gate.font.timecodeSmall
        color: Gate.text.disabled
    }
}
