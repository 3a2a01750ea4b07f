import QtQuick
import Korvessan
import Korvessan.Kit

// The settings view drawing samples on one tab, its page stack as given,
// clipped to the canvas from the top.
Rectangle {
    id: scene
    required property size canvas
    required property string tab
    required property var pages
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
    }
}
