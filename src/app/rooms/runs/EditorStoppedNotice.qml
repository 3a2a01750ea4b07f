import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The editor's run on this turnover failed: why, and what is kept (the
// panel's foot retries).
// {title, detail, time} from the cutting panel's model.
Notice {
    id: notice
    objectName: "editorStoppedNotice"
    required property var cutting
    required property var stopped
    tone: "error"
    inset: true
    Accessible.role: Accessible.Grouping
    Accessible.name: stopped.title || ""

    Row {
        width: parent.width
        spacing: 8
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            symbol: "exclamationmark.triangle"
            pixels: 11
            color: Gate.state.alert
        }
        Text {
            objectName: "editorStoppedTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 19 - time.width - 8
            text: notice.stopped.title || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.uiFont(13, 600)
            color: Gate.text.primary
        }
        Text {
            id: time
            anchors.verticalCenter: parent.verticalCenter
            text: notice.stopped.time || ""
            textFormat: Text.PlainText
            font: Gate.uiFont(12, 400, true)
            color: Gate.text.tertiary
        }
    }
    NoticeText {
        objectName: "editorStoppedDetail"
        width: parent.width
        text: notice.stopped.detail || ""
    }
}
