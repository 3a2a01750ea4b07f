import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// Chips of the things a text mentions, each once, in the order it first
// mentions them, wrapping; nothing at all when it mentions none. The brief
// form hands its own reading of the text; elsewhere the footage names do.
FlowLayout {
    id: chips
    objectName: "mentionChips"
    property var form: null
    property string text
    property var footage: []
    readonly property var found: {
        LibraryModel.entries;
        if (chips.form) chips.form.footage;
        return MentionsReader.chips(chips.text, chips.form ? chips.form.footage : chips.footage);
    }
    visible: found.length > 0
    height: visible ? implicitHeight : 0
    spacing: 6
    lineSpacing: 5
    Repeater {
        model: chips.found
        Rectangle {
            id: chip
            required property var modelData
            objectName: "mentionChip"
            property string text: modelData.name
            property string help: modelData.help
            implicitWidth: row.implicitWidth + 14
            implicitHeight: 20
            width: implicitWidth
            height: 20
            radius: 6
            color: Gate.voice.directorWash
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.accessible
            Row {
                id: row
                x: 7
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                KitIcon {
                    objectName: "mentionChipSymbol"
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: chip.modelData.icon
                    pixels: 10
                    font.weight: Font.DemiBold
                    color: Gate.voice.director
                }
                GateText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.modelData.name
                    textFormat: Text.PlainText
                    font: Gate.font.caption
                    color: Gate.voice.director
                }
            }
        }
    }
}
