import QtQuick
import QtQuick.Window
import Korvessan
import Korvessan.Kit

// The Library's own window beside the main one: frameless and dark as the
// main window is, 1080 × 700 at first and at least 960 × 540 besides the
// room its buttons take at the header's leading end (a titled window's bar
// would hold them above it). The application keeps one and raises it when
// asked again.
Window {
    id: window
    objectName: "libraryShellWindow"
    required property var app
    // The desktop layer; none in scenes drawn alone.
    property var desktop: null
    // Tab walks the window's fields and controls from the first, even before one holds the keyboard.
    readonly property bool tabForm: true
    title: "Library"
    width: 1080
    height: 700
    minimumWidth: 960 + buttons.width
    minimumHeight: 540
    flags: Qt.Window | Qt.FramelessWindowHint
    color: Gate.surface.ground

    function raiseAsked() {
        show()
        raise()
        requestActivate()
    }

    Loader {
        anchors.fill: parent
        active: window.visible
        sourceComponent: LibraryWindow {
            app: window.app
            // The title starts where the film window's crumb does, 20 past the buttons.
            titleInset: buttons.width
            anchors.fill: parent
        }
    }

    // "Add Sounds or Images…" opens its panel over this window.
    DesktopPanelsView {
        anchors.fill: parent
        panels: window.desktop ? window.desktop.panelsFor(window) : null
    }

    WindowButtons {
        id: buttons
        z: 100
    }

    ResizeEdges {}
}
