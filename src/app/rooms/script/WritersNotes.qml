import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// The writer's notes around the beats: headings and paragraphs in a column
// that scrolls.
Rectangle {
    id: notesView
    property string notes
    readonly property var blocks: PrepTexts.writersNotes(notes)
    color: Gate.surface.panel
    implicitWidth: 420
    implicitHeight: Math.min(460, column.implicitHeight + 32)

    KitScrollView {
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        Column {
            id: column
            x: 16
            y: 16
            width: notesView.width - 32
            spacing: 8
            Repeater {
                model: notesView.blocks
                Item {
                    required property var modelData
                    required property int index
                    objectName: "writersNote-" + index
                    width: column.width
                    height: modelData.heading ? heading.implicitHeight + 8 : paragraph.implicitHeight
                    SectionLabel {
                        id: heading
                        visible: modelData.heading
                        y: 8
                        text: modelData.heading ? modelData.text : ""
                    }
                    GateText {
                        id: paragraph
                        visible: !modelData.heading
                        width: parent.width
                        text: modelData.heading ? "" : modelData.text
                        wrapMode: Text.Wrap
                        font: Gate.font.small
                        lineSpacing: 2
                        color: Gate.text.secondary
                    }
                }
            }
        }
    }
}
