import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Settings

// A button that opens the settings at a tab, with a row to flash there.
GateButton {
    id: button
    property var film: null
    property string tab: "general"
    property string flash: ""
    property string label: "Open Settings…"
    kind: "normal"
    text: label

    SettingsOpening { id: opening }
    onClicked: opening.open(button.film, button.tab, button.flash)
}
