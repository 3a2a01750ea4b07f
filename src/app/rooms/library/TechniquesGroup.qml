import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit

// The director's techniques, one row each with its summary and one-line
// account, and a button to its folder.
SettingsGroup {
    id: group
    objectName: "techniquesGroup"
    // Not "rows": that is the group's own list of what its card holds.
    property var techniques: []
    property bool preview: false
    signal reveal(string path)
    label: "Techniques"
    note: "Ways of doing one thing the same way every time, often learned from a tutorial: Film › Learn a Technique… gives the editor a video to learn from. A style can name them for its moments, and so can a note: type @ and pick one."

    SettingsRow {
        visible: group.techniques.length === 0
        width: group.width
        label: "No techniques yet"
        detail: "Learn one from a video with Film › Learn a Technique…."
        first: true
        minHeight: 44
    }
    Repeater {
        model: group.techniques
        SettingsRow {
            required property var modelData
            required property int index
            objectName: "techniqueRow"
            width: group.width
            label: modelData.label
            detail: modelData.detail
            first: index === 0
            minHeight: 56
            GateButton {
                property string help: "Show in Files"
                iconOnly: true
                icon: "folder"
                onClicked: if (!group.preview) group.reveal(modelData.folder)
            }
        }
    }
}
