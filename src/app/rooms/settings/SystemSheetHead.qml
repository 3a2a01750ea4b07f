import QtQuick
import Korvessan
import Korvessan.Kit

// A system sheet's head: the title, an optional subtitle, and whatever the
// sheet puts beside them.
Item {
    id: head
    property string title
    property string subtitle
    property alias extra: extraRow.data
    width: parent ? parent.width : 640
    implicitHeight: header.implicitHeight
    height: implicitHeight

    SheetHeader {
        id: header
        width: parent.width - (extraRow.width > 0 ? extraRow.width + 22 : 0)
        title: head.title
        subtitle: head.subtitle !== "" ? head.subtitle : undefined
    }
    Row {
        id: extraRow
        anchors.right: parent.right
        anchors.rightMargin: 22
        y: 20
        spacing: 8
    }
}
