import QtQuick
import Korvessan
import Korvessan.Kit

// A region being edited over an 800 × 450 picture, veiled at 35 %.
Item {
    width: 800
    height: 450
    FootageArtView { anchors.fill: parent; art: "day" }
    RegionOverlay {
        objectName: "region"
        anchors.fill: parent
        region: Qt.rect(0.25, 0.25, 0.5, 0.5)
        label: "1 · her hands"
        editing: true
        dim: 0.35
    }
}
