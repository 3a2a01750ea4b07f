import QtQuick
import Korvessan
import Korvessan.Kit

// One check before the lock: its mark, the title with its detail under it
// and the fix that leads to where the problem is solved, top aligned 9 in
// from the line's top and bottom.
Item {
    id: line
    // {id, status, symbol, title, detail, fix, accessible}
    required property var check
    property bool first: false
    signal fixed
    objectName: "check-" + check.id
    // The mark stands 0.5 down; the fix is taller than one line of title.
    height: Math.max(texts.height, 18.5, fixButton.visible ? fixButton.height : 0) + 18
    Accessible.role: Accessible.StaticText
    Accessible.name: check.accessible
    Hairline { visible: !line.first; width: parent.width; color: Gate.line.subtle }
    Rectangle {
        objectName: "checkMark"
        y: 9.5
        width: 18
        height: 18
        radius: 9
        color: line.check.status === "ok" ? Gate.state.approveWash
             : line.check.status === "fail" ? Gate.state.alertWash : Gate.surface.raised
        KitIcon {
            anchors.centerIn: parent
            symbol: line.check.symbol
            pixels: 9
            font.bold: true
            color: line.check.status === "ok" ? Gate.state.approve
                 : line.check.status === "fail" ? Gate.state.alert : Gate.text.secondary
        }
    }
    Column {
        id: texts
        x: 28
        y: 9
        // The line's 10 before the space of at least 8 after it, and after
        // that space before the fix.
        width: parent.width - 28 - 10 - 8 - (fixButton.visible ? fixButton.width + 10 : 0)
        spacing: 1
        GateText {
            width: parent.width
            text: line.check.title
            textFormat: Text.PlainText
            font: Gate.uiFont(13, 400)
            color: Gate.text.primary
            wrapMode: Text.Wrap
        }
        GateText {
            objectName: "checkDetail"
            width: parent.width
            visible: line.check.detail !== ""
            text: line.check.detail
            textFormat: Text.PlainText
            font: Gate.font.small
            color: Gate.text.tertiary
            wrapMode: Text.Wrap
        }
    }
    GateButton {
        id: fixButton
        objectName: "fix"
        visible: line.check.fix !== ""
        anchors.right: parent.right
        y: 9
        kind: "normal"
        size: "small"
        text: line.check.fix
        onClicked: line.fixed()
    }
}
