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

    // A change of status settles all of it: the word and its mark cross-fade
    // as the label takes its new width, and the plan line opens or closes.
    property var shownLabel: null
    property var leavingLabel: null
    property real change: 1
    function follow() {
        const now = { status: step.status, text: step.statusText };
        if (shownLabel && shownLabel.status !== now.status) {
            leavingLabel = shownLabel;
            changing.stop();
            changing.refresh();
            change = 0;
            changing.start();
        }
        shownLabel = now;
    }
    onStepChanged: follow()
    Component.onCompleted: {
        keptPlan = step.plan;
        follow();
    }
    Settle {
        id: changing
        target: row
        property: "change"
        from: 0
        to: 1
        onStopped: if (row.change >= 1) row.leavingLabel = null
    }
    property real planAmount: step.plan !== "" ? 1 : 0
    Behavior on planAmount { Settle {} }
    // The plan shown last, kept while its line closes.
    property string keptPlan: ""
    readonly property string planNow: step.plan
    onPlanNowChanged: if (planNow !== "") keptPlan = planNow

    // The mark and word of one status, in its colour.
    component StatusLabel: Row {
        id: statusLabel
        property string status
        property string text
        // Names the word and its mark: the label shown, not the one leaving.
        property string statusObject: ""
        readonly property bool stuck: status === "cant" || status === "stopped"
        spacing: 6
        height: 17.6
        GemMark {
            visible: statusLabel.status === "working"
            anchors.verticalCenter: parent.verticalCenter
            size: 7
        }
        KitIcon {
            objectName: statusLabel.statusObject !== "" ? "stepIcon" : ""
            visible: statusLabel.status === "done" || statusLabel.stuck
            anchors.verticalCenter: parent.verticalCenter
            symbol: statusLabel.status === "done" ? "checkmark" : statusLabel.status === "cant" ? "lock.fill" : "exclamationmark.triangle"
            pixels: statusLabel.status === "stopped" ? 9.5 : 9
            font.weight: statusLabel.status === "done" ? Font.Bold : Font.DemiBold
            color: word.color
        }
        GateText {
            id: word
            objectName: statusLabel.statusObject
            anchors.verticalCenter: parent.verticalCenter
            text: statusLabel.text
            textFormat: Text.PlainText
            font: Gate.uiFont(11, 500, true)
            color: statusLabel.status === "queued" ? Gate.text.disabled
                 : statusLabel.status === "working" ? Gate.text.primary
                 : statusLabel.status === "done" ? Gate.state.approve : Gate.state.alert
        }
    }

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
        spacing: 0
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
            Item {
                id: label
                objectName: "stepLabel"
                readonly property real leavingWidth: leaving.visible ? leaving.implicitWidth : current.implicitWidth
                width: current.implicitWidth * row.change + leavingWidth * (1 - row.change)
                height: 17.6
                StatusLabel {
                    id: leaving
                    objectName: "stepLabelLeaving"
                    visible: row.leavingLabel !== null && row.change < 1
                    anchors.right: parent.right
                    opacity: 1 - row.change
                    status: row.leavingLabel ? row.leavingLabel.status : ""
                    text: row.leavingLabel ? row.leavingLabel.text : ""
                }
                StatusLabel {
                    id: current
                    objectName: "stepLabelCurrent"
                    anchors.right: parent.right
                    opacity: row.leavingLabel !== null ? row.change : 1
                    status: row.status
                    text: row.step.statusText
                    statusObject: "stepStatus"
                }
            }
        }
        // 4 under the note's line, opening and closing with the status.
        Item {
            objectName: "stepPlanSlot"
            width: parent.width
            height: (4 + plan.implicitHeight) * row.planAmount
            visible: height > 0
            clip: true
            GateText {
                id: plan
                objectName: "stepPlan"
                y: 4
                opacity: row.planAmount
                leftPadding: 36
                width: parent.width
                text: row.keptPlan
                wrapMode: Text.Wrap
                font: Gate.font.small
                color: Gate.text.tertiary
                lineHeight: 17.4
            }
        }
    }
    Hairline {
        anchors.bottom: parent.bottom
        width: parent.width
        color: Gate.line.subtle
    }
}
