import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// One note of the turnover in the cutting panel: where the editor stands
// with it, and its plan while the editor works on it.
Item {
    id: row
    objectName: "stepRow"
    required property var cutting
    required property var step
    readonly property string status: step.status
    readonly property bool stuck: status === "cant" || status === "stopped"
    implicitHeight: column.implicitHeight + 23

    Accessible.role: Accessible.ListItem
    Accessible.name: step.spoken

    // Read once, as the row is built; a change of status settles into place.
    component Settle: MotionAnimation { motion: "settle" }
    component Tint: MotionAnimation { motion: "settle" }

    Rectangle {
        objectName: "stepBackground"
        anchors.fill: parent
        visible: opacity > 0
        opacity: row.status === "working" || row.stuck ? 1 : 0
        color: row.stuck ? Qt.rgba(Gate.state.alert.r, Gate.state.alert.g, Gate.state.alert.b, 0.06) : Gate.surface.panel
        Behavior on opacity { Settle {} }
        Behavior on color { Tint {} }
    }
    // The prism along its slanted line: over a bar this narrow the colours
    // turn in the middle of the row, not from its top to its bottom.
    PrismFill {
        objectName: "stepBar"
        visible: opacity > 0
        opacity: row.status === "working" ? 1 : 0
        width: 2
        height: parent.height
        Behavior on opacity { Settle {} }
    }
    Rectangle {
        objectName: "stepAlertBar"
        visible: opacity > 0
        opacity: row.stuck ? 1 : 0
        width: 2
        height: parent.height
        color: Gate.state.alert
        Behavior on opacity { Settle {} }
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton) menu.open(Qt.point(mouse.x, mouse.y));
            else row.cutting.seekNote(row.step.id);
        }
    }
    GateMenu {
        id: menu
        anchor: row
        entries: row.step.copyTitle !== "" ? [{ "title": "Play from Note" }, { "title": row.step.copyTitle }]
                                           : [{ "title": "Play from Note" }]
        onChosen: index => {
            if (index === 0) row.cutting.playFrom(row.step.id);
            else row.cutting.copyLink(row.step.id);
        }
    }
    Column {
        id: column
        x: 14
        y: 11
        width: row.width - 30
        spacing: 4
        Row {
            width: parent.width
            spacing: 10
            // The number on a 17.5-point line, so it stands level with the
            // first line of the words.
            Item {
                width: 26
                height: 17.5
                NoteNumber {
                    objectName: "stepNumber"
                    anchors.verticalCenter: parent.verticalCenter
                    number: row.step.number
                    outside: row.step.outside
                    size: 14
                }
            }
            MentionText {
                objectName: "stepText"
                width: parent.width - 36 - label.width - 10
                text: row.step.text
                footage: row.cutting.footage
                wrapMode: TextEdit.Wrap
                lineHeight: 18.2
                lineCap: 2
                font: Gate.font.body
                color: row.status === "queued" ? Gate.text.tertiary : Gate.text.primary
                Behavior on color { Tint {} }
            }
            Row {
                id: label
                spacing: 6
                height: 17.6
                GemMark {
                    visible: row.status === "working"
                    anchors.verticalCenter: parent.verticalCenter
                    size: 7
                }
                KitIcon {
                    objectName: "stepIcon"
                    visible: row.status === "done" || row.stuck
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: row.status === "done" ? "checkmark" : row.status === "cant" ? "lock.fill" : "exclamationmark.triangle"
                    pixels: row.status === "stopped" ? 9.5 : 9
                    font.weight: row.status === "done" ? Font.Bold : Font.DemiBold
                    color: labelText.color
                }
                GateText {
                    id: labelText
                    objectName: "stepStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.step.statusText
                    textFormat: Text.PlainText
                    font: Gate.uiFont(11, 500, true)
                    color: row.status === "queued" ? Gate.text.disabled
                         : row.status === "working" ? Gate.text.primary
                         : row.status === "done" ? Gate.state.approve : Gate.state.alert
                    Behavior on color { Tint {} }
                }
            }
        }
        GateText {
            objectName: "stepPlan"
            visible: row.step.plan !== ""
            leftPadding: 36
            width: parent.width
            text: row.step.plan
            wrapMode: Text.Wrap
            font: Gate.font.small
            color: Gate.text.tertiary
            lineHeight: 17.4
        }
    }
    Hairline {
        anchors.bottom: parent.bottom
        width: parent.width
        color: Gate.line.subtle
    }
}
