import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Settings

// The settings window drawn for a still: the view in preview on one tab,
// 940 wide, clipped to the canvas from the top.
Rectangle {
    id: scene
    required property size canvas
    required property string tab
    required property var pages
    property var recording: null
    width: canvas.width
    height: canvas.height
    color: Gate.surface.ground
    clip: true

    SettingsView {
        width: 940
        height: scene.height
        // The other rooms' panes, as the shell sets them in the window.
        panes: SettingsPanes {}
        preview: true
        tab: scene.tab
        pages: scene.pages
        recording: scene.recording
    }
}
