import QtQuick
import Korvessan
import Korvessan.Kit

// The services groups in their preview on a plain page, until the settings
// window's Engines pane shows them last.
Rectangle {
    width: 940
    height: 1651
    color: Gate.surface.ground
    ServicesGroups {
        objectName: "enginesServices"
        x: 24
        y: 24
        width: parent.width - 48
        preview: true
    }
}
