import QtQuick
import Korvessan
import Korvessan.Kit

// The colour settings group on a plain page, until the settings window's
// Cutting page takes it.
Rectangle {
    width: 720
    height: 300
    color: Gate.surface.ground
    FootageColorGroup {
        x: 24
        y: 24
        width: parent.width - 48
        preview: true
    }
}
