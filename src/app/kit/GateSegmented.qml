import QtQuick
import Korvessan.Kit

// Options side by side in one well; the chosen one a raised tile. The choice
// is the caller's: a click asks for it through `chosen`.
Rectangle {
    id: well
    property var options: []     // [{ value, title, icon? }]
    property var selection
    signal chosen(var value)
    // A stop of the kit's tab order: Left and Right ask for the neighbouring option.
    readonly property bool tabStop: enabled
    function step(by) {
        let at = -1;
        for (let i = 0; i < options.length; ++i)
            if (options[i].value === selection) at = i;
        const to = Math.max(0, Math.min(options.length - 1, at < 0 ? 0 : at + by));
        if (to !== at && options.length > 0) well.chosen(options[to].value);
    }
    Keys.onLeftPressed: well.step(-1)
    Keys.onRightPressed: well.step(1)
    implicitWidth: row.implicitWidth + 4
    implicitHeight: 28
    radius: 9
    color: Gate.surface.canvas
    border.color: activeFocus ? Gate.text.secondary : Gate.over(Gate.line.subtle, color)
    border.width: 1
    // A group of choices, one of them checked; its name is the caller's.
    Accessible.role: Accessible.Grouping
    Row {
        id: row
        x: 2
        y: 2
        Repeater {
            model: well.options
            Item {
                id: segment
                required property var modelData
                readonly property bool selected: modelData.value === well.selection
                implicitWidth: content.implicitWidth + 22
                implicitHeight: 24
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.title ?? ""
                Accessible.checkable: true
                Accessible.checked: selected
                Accessible.onPressAction: well.chosen(modelData.value)
                Rectangle {
                    anchors.fill: parent
                    visible: segment.selected
                    radius: 7
                    color: Gate.surface.raised
                    border.color: Gate.over(Gate.line.subtle, color)
                    border.width: 1
                    GateShadow { blur: 1; offsetY: 1; color: Qt.rgba(0, 0, 0, 0.5); cornerRadius: 7 }
                }
                Row {
                    id: content
                    anchors.centerIn: parent
                    spacing: 6
                    KitIcon {
                        visible: (segment.modelData.icon ?? "") !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: segment.modelData.icon ?? ""
                        pixels: 14
                        opacity: segment.selected ? 1 : 0.7
                        color: segment.selected ? Gate.text.primary : Gate.text.tertiary
                    }
                    GateText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: segment.modelData.title
                        textFormat: Text.PlainText
                        color: segment.selected ? Gate.text.primary : Gate.text.tertiary
                        font: Gate.uiFont(12, 500)
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: well.chosen(segment.modelData.value)
                }
            }
        }
    }
}
