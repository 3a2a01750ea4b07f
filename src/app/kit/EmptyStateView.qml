import QtQuick
import Korvessan.Kit

// What a room or list shows while it has nothing yet: optional art, a title
// in the brand face, a short message and the caller's actions.
Item {
    id: empty
    property url art                     // empty for none
    property string title
    property string message
    default property alias actions: actionRow.data

    // Read from the parts' own widths: the texts' widths follow this one.
    implicitWidth: Math.max(title.implicitWidth, Math.min(message.implicitWidth, 360), actionRow.width,
                            empty.art.toString() !== "" ? 96 : 0) + 80
    implicitHeight: column.implicitHeight + 80
    // The 40 points of padding on every side hold for the texts too: a title
    // or message too long for the place wraps, centred, and says it whole.
    readonly property real room: Math.max(0, width - 80)

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 14
        Image {
            objectName: "art"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: empty.art.toString() !== ""
            source: empty.art
            width: 96
            height: sourceSize.width > 0 ? 96 * sourceSize.height / sourceSize.width : 0
            fillMode: Image.PreserveAspectFit
            smooth: true
            GateShadow { blur: 15; offsetY: 20; color: Qt.rgba(0, 0, 0, 0.8); cornerRadius: 0 }
        }
        GateText {
            id: title
            objectName: "title"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, empty.room)
            wrapMode: Text.Wrap
            text: empty.title
            textFormat: Text.PlainText
            font: Gate.brandFont(24, 120, 800)
            color: Gate.text.primary
            horizontalAlignment: Text.AlignHCenter
        }
        GateText {
            id: message
            objectName: "message"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, 360, empty.room)
            text: empty.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Gate.font.body
            color: Gate.text.tertiary
        }
        Item {
            // The 4 points of extra space above the actions.
            anchors.horizontalCenter: parent.horizontalCenter
            width: actionRow.width
            height: actionRow.height + 4
            visible: actionRow.children.length > 0
            Row {
                id: actionRow
                objectName: "actions"
                y: 4
                spacing: 8
            }
        }
    }
}
