import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The Outside tab's foot: how many people have the watched cut's screening
// link, and the share sheet behind "Manage".
Item {
    id: foot
    objectName: "outsideFoot"
    required property OutsideInbox inbox
    implicitHeight: row.height + 13 + 14

    HairlineBorder {
        anchors.fill: parent
        topEdge: true
    }
    // The row between the insets: its items are centred on it, not on the
    // foot, whose uneven insets would set them half a point low.
    Item {
        id: row
        y: 13
        width: parent.width
        height: Math.max(line.implicitHeight, manage.implicitHeight)
    }
    KitIcon {
        id: symbol
        objectName: "outsideFootSymbol"
        x: 16
        anchors.verticalCenter: row.verticalCenter
        // On the row's middle, a half point if need be, as the header's are.
        anchors.alignWhenCentered: false
        symbol: "link"
        pixels: 11
        font.weight: Font.Medium
        color: Gate.text.tertiary
    }
    GateText {
        id: line
        objectName: "footLine"
        anchors.left: symbol.right
        anchors.leftMargin: 8
        anchors.right: manage.left
        // The row's 8 on each side of the flexible space between them.
        anchors.rightMargin: 16
        anchors.verticalCenter: row.verticalCenter
        anchors.alignWhenCentered: false
        text: foot.inbox.footLine
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Gate.text.tertiary
        font: Gate.font.small
    }
    GateButton {
        id: manage
        objectName: "manage"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: row.verticalCenter
        kind: "ghost"
        size: "small"
        text: "Manage"
        onClicked: foot.inbox.share()
    }
}
