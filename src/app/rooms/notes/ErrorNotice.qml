import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The cut stopped: when, the editor's words, the disk's free space when the
// words are about space, and the failure's details to pass on.
Notice {
    id: notice
    objectName: "errorNotice"
    required property var cutting
    required property var failure
    tone: "error"
    inset: true
    Accessible.role: Accessible.Grouping
    Accessible.name: failure.title
    Component.onCompleted: cutting.announceFailure()

    // The time at the row's end, past a spacer with the row's 8 on either side.
    Item {
        width: parent.width
        height: Math.max(lead.height, time.height)
        Row {
            id: lead
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            KitIcon {
                objectName: "errorMark"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "exclamationmark.triangle"
                pixels: 11
                font.weight: Font.Medium
                color: Gate.state.alert
            }
            GateText {
                objectName: "errorTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.parent.width - 19 - time.width - 8 - 8
                text: notice.failure.title
                textFormat: Text.PlainText
                font: Gate.uiFont(13, 600)
                color: Gate.text.primary
            }
        }
        GateText {
            id: time
            objectName: "errorTime"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: notice.failure.time
            textFormat: Text.PlainText
            font: Gate.uiFont(12, 400, true)
            color: Gate.text.tertiary
        }
    }
    NoticeText {
        objectName: "errorMessage"
        width: parent.width
        text: notice.failure.message
        small: notice.failure.aboutSpace ? notice.failure.freeSpace : ""
    }
    Row {
        spacing: 8
        GateButton {
            objectName: "freeUpSpace"
            visible: notice.failure.aboutSpace
            kind: "normal"
            size: "regular"
            icon: "externaldrive"
            text: "Free up space…"
            onClicked: notice.cutting.freeUpSpace()
        }
        GateButton {
            objectName: "copyDetails"
            kind: "ghost"
            size: "regular"
            text: "Copy details"
            onClicked: notice.cutting.copyDetails()
        }
    }
}
