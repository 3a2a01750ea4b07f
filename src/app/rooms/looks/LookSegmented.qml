import QtQuick
import Korvessan
import Korvessan.Kit

// One of a few options, side by side; the chosen one stands raised.
Rectangle {
    id: segmented
    property var options: []   // [{ value, title }]
    property string selection
    signal chosen(string value)
    // A stop of the kit's tab order: Left and Right choose the neighbouring option.
    readonly property bool tabStop: enabled
    function step(by) {
        let at = -1;
        for (let i = 0; i < options.length; ++i)
            if (options[i].value === selection) at = i;
        const to = Math.max(0, Math.min(options.length - 1, at < 0 ? 0 : at + by));
        if (to !== at && options.length > 0) segmented.chosen(options[to].value);
    }
    Keys.onLeftPressed: segmented.step(-1)
    Keys.onRightPressed: segmented.step(1)
    FocusRing {}

    implicitWidth: row.implicitWidth + 4
    implicitHeight: row.implicitHeight + 4
    width: implicitWidth
    height: implicitHeight
    radius: 9
    color: Gate.surface.canvas
    border.color: Gate.over(Gate.line.subtle, color)
    border.width: 1

    Row {
        id: row
        x: 2
        y: 2
        Repeater {
            model: segmented.options
            Item {
                id: segment
                required property var modelData
                readonly property bool on: modelData.value === segmented.selection
                implicitWidth: segmentText.implicitWidth + 20
                implicitHeight: 20
                objectName: "segment-" + modelData.value
                Accessible.role: Accessible.Button
                Accessible.name: modelData.title
                Accessible.selected: on
                Accessible.onPressAction: segmented.chosen(modelData.value)
                Rectangle {
                    visible: segment.on
                    anchors.fill: parent
                    radius: 7
                    color: Gate.surface.raised
                    border.color: Gate.over(Gate.line.subtle, color)
                    border.width: 1
                    GateShadow { blur: 1; offsetY: 1; color: Qt.rgba(0, 0, 0, 0.5); cornerRadius: 7 }
                }
                GateText {
                    id: segmentText
                    anchors.centerIn: parent
                    text: segment.modelData.title
                    textFormat: Text.PlainText
                    font: Gate.uiFont(11.5, 500)
                    color: segment.on ? Gate.text.primary : Gate.text.tertiary
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: segmented.chosen(segment.modelData.value)
                }
            }
        }
    }
}
