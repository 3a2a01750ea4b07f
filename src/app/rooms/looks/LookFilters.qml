import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Looks

// The film-style filters: a switch per filter, and while it is on its
// amount (letterbox has none) and, for three of them, its option.
Column {
    id: section
    required property var looks
    spacing: 7
    SectionLabel { text: "Filters"; height: 10.5 }
    Column {
        width: section.width
        Repeater {
            // By count, so a change of the draft keeps each row, and the
            // keyboard's focus on its switch, slider or options.
            model: section.looks.filters.length
            Column {
                id: entry
                required property int index
                readonly property var modelData: section.looks.filters[index] || ({})
                width: section.width
                Item {
                    objectName: "filter-" + entry.modelData.key
                    width: section.width
                    height: 22
                    Accessible.role: Accessible.Slider
                    Accessible.name: entry.modelData.label
                    Accessible.description: entry.modelData.spoken
                    Accessible.onPressAction: section.looks.setOn(entry.modelData.key, !entry.modelData.lit)
                    Accessible.onIncreaseAction: section.looks.stepAmount(entry.modelData.key, 0.05)
                    Accessible.onDecreaseAction: section.looks.stepAmount(entry.modelData.key, -0.05)
                    // One element for a reader: its parts are not told apart.
                    GateSwitch {
                        Accessible.ignored: true
                        width: 32
                        anchors.verticalCenter: parent.verticalCenter
                        on: entry.modelData.lit
                        onToggled: (on) => section.looks.setOn(entry.modelData.key, on)
                    }
                    GateText {
                        id: filterLabel
                        Accessible.ignored: true
                        x: 42
                        width: entry.modelData.slider ? 92 : implicitWidth
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.label
                        textFormat: Text.PlainText
                        font: Gate.uiFont(12.5, 400)
                        color: entry.modelData.lit ? Gate.text.primary : Gate.text.secondary
                        elide: Text.ElideRight
                    }
                    LookSlider {
                        Accessible.ignored: true
                        visible: entry.modelData.slider
                        x: 42 + 92 + 10
                        width: section.width - x - 6 - 10 - 30
                        anchors.verticalCenter: parent.verticalCenter
                        label: entry.modelData.label
                        value: entry.modelData.amount
                        onMoved: (v) => section.looks.setAmount(entry.modelData.key, v)
                    }
                    GateText {
                        visible: entry.modelData.slider
                        objectName: "percent-" + entry.modelData.key
                        Accessible.ignored: true
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 30
                        horizontalAlignment: Text.AlignRight
                        text: entry.modelData.percent
                        textFormat: Text.PlainText
                        font: Gate.uiFont(11, 500, true)
                        color: Gate.text.secondary
                    }
                }
                Item {
                    visible: entry.modelData.options.length > 0
                    width: section.width
                    height: visible ? options.height + 6 : 0
                    LookSegmented {
                        id: options
                        objectName: "options-" + entry.modelData.key
                        x: 42
                        y: 2
                        options: entry.modelData.options
                        selection: entry.modelData.option
                        onChosen: (value) => section.looks.setOption(entry.modelData.key, value)
                        Accessible.name: entry.modelData.optionName
                    }
                }
            }
        }
    }
}
