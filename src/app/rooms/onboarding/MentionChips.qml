import QtQuick
import Korvessan
import Korvessan.Kit

// Chips of the things a brief text mentions, in the order it mentions them;
// nothing when it mentions none.
Flow {
    id: chips
    objectName: "mentionChips"
    required property var form
    property string text
    readonly property var found: {
        if (!chips.form) return [];
        chips.form.footage;
        return chips.form.mentionsIn(chips.text);
    }
    visible: found.length > 0
    spacing: 6
    Repeater {
        model: chips.found
        Chip {
            required property var modelData
            objectName: "mentionChip"
            text: modelData.name
            icon: modelData.icon
            style: "director"
        }
    }
}
