import QtQuick
import Korvessan
import Korvessan.Kit

// A rounded box around what it says, toned: plain, voice (the prism border),
// cant (the alert border) or error (the alert border over a faint alert fill).
// `inset` adds room around the box.
Item {
    id: notice
    property string tone: "plain"  // plain, voice, cant, error
    property bool inset: false
    default property alias content: column.data
    readonly property real outerX: inset ? 16 : 0
    readonly property real outerY: inset ? 12 : 0
    function alert(opacity) {
        const c = Gate.state.alert;
        return Qt.rgba(c.r, c.g, c.b, opacity);
    }
    implicitWidth: column.implicitWidth + 28 + 2 * outerX
    implicitHeight: column.implicitHeight + 28 + 2 * outerY

    Rectangle {
        id: box
        objectName: "noticeBox"
        x: notice.outerX
        y: notice.outerY
        width: notice.width - 2 * notice.outerX
        height: notice.height - 2 * notice.outerY
        radius: 10
        color: Gate.surface.panel
        border.width: notice.tone === "voice" ? 0 : 1
        // The edge lies over the fill, the error's wash included, as a line
        // drawn inside the box would.
        readonly property color under: notice.tone === "error" ? Gate.over(notice.alert(0.07), color) : color
        border.color: Gate.over(notice.tone === "plain" ? Gate.line.subtle : notice.alert(0.45), under)
        // The error tone's faint wash over the panel, inside the edge.
        Rectangle {
            objectName: "noticeWash"
            anchors.fill: parent
            anchors.margins: 1
            radius: parent.radius - 1
            visible: notice.tone === "error"
            color: notice.alert(0.07)
            border.width: 0
        }
        // The voice tone's prism border: the gradient behind a panel inset by one.
        PrismFill {
            objectName: "noticePrism"
            anchors.fill: parent
            radius: parent.radius
            visible: notice.tone === "voice"
            Rectangle {
                anchors.fill: parent
                anchors.margins: 1
                radius: parent.radius - 1
                color: Gate.surface.panel
            }
        }
    }
    Column {
        id: column
        x: notice.outerX + 14
        y: notice.outerY + 14
        width: notice.width - 2 * notice.outerX - 28
        spacing: 12
    }
}
