import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The notes sheet's tab bar: Notes, Questions and Outside with their counts;
// Ctrl+Alt and the digit choose a tab as a click does.
Item {
    id: bar
    objectName: "sheetTabs"
    required property NotesSheetModel sheet
    implicitHeight: 49
    Accessible.role: Accessible.PageTabList
    Accessible.name: "Notes tabs"

    Row {
        x: 12
        height: parent.height
        spacing: 2
        Repeater {
            // Known by their labels, the tabs live on as their counts change,
            // so a count can count to its new value.
            model: KeyedRows { source: bar.sheet.tabs; key: "label" }
            Item {
                id: tab
                required property int index
                required property var row
                readonly property var modelData: row
                readonly property bool selected: modelData.selected
                readonly property string help: modelData.help
                objectName: "sheetTab" + index
                width: label.implicitWidth + 16
                height: bar.height
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label + ", " + modelData.count
                Accessible.selected: selected
                Row {
                    id: label
                    x: 8
                    y: 8
                    height: parent.height - 19
                    spacing: 6
                    GateText {
                        objectName: "sheetTabLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.modelData.label
                        textFormat: Text.PlainText
                        color: tab.selected ? Gate.text.primary : Gate.text.tertiary
                        font: Gate.uiFont(12, 500)
                    }
                    CountingText {
                        objectName: "sheetTabCount"
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.verticalCenterOffset: -1.5
                        leftPadding: 8
                        rightPadding: 8
                        count: tab.modelData.count
                        // The call for attention comes and goes with the count's
                        // snap; choosing a tab shows at once.
                        property real calling: tab.modelData.count > 0 ? 1 : 0
                        MotionBehavior on calling { motion: "snap" }
                        color: !tab.modelData.calls || calling <= 0 ? Gate.text.disabled
                            : calling >= 1 ? Gate.voice.agent
                            : Qt.rgba(Gate.text.disabled.r + (Gate.voice.agent.r - Gate.text.disabled.r) * calling,
                                      Gate.text.disabled.g + (Gate.voice.agent.g - Gate.text.disabled.g) * calling,
                                      Gate.text.disabled.b + (Gate.voice.agent.b - Gate.text.disabled.b) * calling,
                                      Gate.text.disabled.a + (Gate.voice.agent.a - Gate.text.disabled.a) * calling)
                        font: Gate.uiFont(11, 500, true)
                    }
                }
                Rectangle {
                    visible: tab.selected
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 2
                    color: Gate.text.primary
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: bar.sheet.chooseTab(tab.index)
                }
                Shortcut {
                    sequence: "Ctrl+Alt+" + (tab.index + 1)
                    onActivated: bar.sheet.chooseTab(tab.index)
                }
            }
        }
    }
    HairlineBorder {
        anchors.fill: parent
        bottomEdge: true
    }
}
