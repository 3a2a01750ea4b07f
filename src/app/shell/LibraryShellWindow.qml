import QtQuick
import QtQuick.Window
import Korvessan
import Korvessan.Kit

// The Library's own window beside the main one: frameless and dark as the
// main window is, 1080 × 700 at first and at least 960 × 540. The application
// keeps one and raises it when asked again.
Window {
    id: window
    objectName: "libraryShellWindow"
    required property var app
    title: "Library"
    width: 1080
    height: 700
    minimumWidth: 960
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
            // The title clears the window's buttons.
            anchors.fill: parent
        }
    }

    WindowButtons {
        z: 100
    }

    ResizeEdges {}
}
