import QtQuick
import QtQuick.Window
import Korvessan
import Korvessan.Kit
import Korvessan.Shell

// The main window: frameless, dark, at least 1180 × 740, full screen
// allowed; its frame is kept under "KorvessanMainWindow" by the entry. Its
// content draws the titlebar; the window's buttons lie above everything.
Window {
    id: window
    required property var app
    // The desktop layer's alerts and panels; none in scenes drawn alone.
    property var desktop: null
    title: "Korvessan"
    width: 1440
    height: 900
    minimumWidth: 1180
    minimumHeight: 740
    visible: true
    flags: Qt.Window | Qt.FramelessWindowHint
    color: Gate.surface.ground
    // The screening stage fades the window's buttons.
    property real chromeOpacity: 1

    // The menus, as a strip above the content; hidden in full screen.
    MenuBarView { id: menuBar; app: window.app; window: window }
    MenuStrip {
        id: strip
        z: 110
        view: menuBar
        fullScreen: window.visibility === Window.FullScreen
    }

    MainWindow {
        y: strip.reserved
        width: parent.width
        height: parent.height - strip.reserved
        app: window.app
        desktop: window.desktop
    }

    WindowButtons {
        z: 100
        y: strip.reserved
        opacity: window.chromeOpacity
    }

    ResizeEdges {}

    // Window › Library: one Library window, made on first asking.
    property var libraryWindow: null
    Connections {
        target: window.app
        ignoreUnknownSignals: true
        function onLibraryAsked() {
            if (!window.libraryWindow) {
                const made = Qt.createComponent("LibraryShellWindow.qml")
                window.libraryWindow = made.createObject(null, { "app": window.app, "desktop": window.desktop })
            }
            if (window.libraryWindow) window.libraryWindow.raiseAsked()
        }
    }
}
