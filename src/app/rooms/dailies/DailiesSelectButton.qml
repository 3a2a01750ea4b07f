import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit

// Switches a take grid into and out of select mode, with nothing picked either way.
GateButton {
    id: button
    objectName: "selectButton"
    required property var grid
    readonly property string help: grid.selecting ? "Stop selecting (esc)"
                                                  : "Pick several takes to circle, move or set aside together"
    text: grid.selecting ? "Done" : "Select"
    kind: grid.selecting ? "normal" : "ghost"
    onClicked: grid.toggleSelecting()
}
