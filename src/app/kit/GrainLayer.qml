import QtQuick
import Korvessan.Kit

// The film grain laid over a window's content, at 3.5 %, unless this window
// or the "filmGrain" preference turns it off.
GrainOverlay {
    property bool on: true
    anchors.fill: parent
    z: 10000
    visible: on && enabledByPreference
    Accessible.ignored: true
}
