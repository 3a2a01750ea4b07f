import QtQuick
import Korvessan
import Korvessan.Kit

// The sheet's two tabs with their counts; the Questions count calls in the
// editor's colour while its tab is not the one shown.
Item {
    id: tabs
    property string tab: "notes"
    property int notes: 0
    property int questions: 0
    signal chosen(string value)
    implicitHeight: 40

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Gate.line.subtle
    }
    Row {
        x: 12
        height: parent.height
        spacing: 2
        Repeater {
            model: [{value: "notes", title: "Notes"}, {value: "questions", title: "Questions"}]
            Item {
                id: item
                required property var modelData
                readonly property bool shown: tabs.tab === modelData.value
                readonly property int count: modelData.value === "notes" ? tabs.notes : tabs.questions
                readonly property bool flagged: modelData.value === "questions" && !shown && count > 0
                objectName: "tab-" + modelData.value
                width: label.implicitWidth + 16
                height: tabs.height
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.title
                Row {
                    id: label
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    GateText {
                        text: item.modelData.title
                        textFormat: Text.PlainText
                        font: Gate.uiFont(12, 500)
                        color: item.shown ? Gate.text.primary : Gate.text.tertiary
                    }
                    GateText {
                        objectName: "tabCount"
                        text: String(item.count)
                        textFormat: Text.PlainText
                        font: Gate.uiFont(11, 500, true)
                        color: item.flagged ? Gate.voice.agent : Gate.text.disabled
                    }
                }
                Rectangle {
                    visible: item.shown
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 2
                    color: Gate.text.primary
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: tabs.chosen(item.modelData.value)
                }
            }
        }
    }
}
