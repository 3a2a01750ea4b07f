import QtQuick
import QtQuick.Window
import Korvessan
import Korvessan.Kit
import Korvessan.Shell

// The one settings window beside the main one: frameless and dark like it,
// 940 wide and of a height fixed from the screen when made. Its 28-point
// strip shows the title of what it shows and carries the window's buttons.
Window {
    id: window
    objectName: "settingsWindow"
    property var app: null
    // The desktop layer: what a pane asks stands over this window.
    property var desktop: null
    // The other rooms' panes, from the shell.
    property var panes: null
    property int fixedHeight: 760
    // Tab walks the window's fields and controls from the first, even before one holds the keyboard.
    readonly property bool tabForm: true
    title: settings.title
    width: 940
    height: fixedHeight
    minimumWidth: 940
    maximumWidth: 940
    minimumHeight: fixedHeight
    maximumHeight: fixedHeight
    flags: Qt.Window | Qt.FramelessWindowHint
    color: Gate.surface.ground

    Item {
        id: strip
        objectName: "settingsTitleBar"
        width: parent.width
        height: 28
        TitlebarDragArea { anchors.fill: parent }
        GateText {
            objectName: "settingsWindowTitle"
            anchors.centerIn: parent
            text: window.title
            textFormat: Text.PlainText
            font: Gate.uiFont(13, 600)
            color: Gate.text.secondary
        }
        SystemHairline { anchors.bottom: parent.bottom; width: parent.width }
    }

    SettingsView {
        id: settings
        y: strip.height
        width: parent.width
        height: parent.height - strip.height
        app: window.app
        panes: window.panes
        onCloseAsked: window.close()
    }

    // Centres 14 below the top, as the strip is 28 high.
    WindowButtons {
        z: 100
        height: 28
    }

    // A pane's file or folder panel stands over this window, not the main one.
    DesktopPanelsView {
        anchors.fill: parent
        panels: window.desktop ? window.desktop.panelsFor(window) : null
    }

    DesktopAlertView {
        z: 200
        anchors.fill: parent
        alerts: window.desktop ? window.desktop.alerts : null
        hostWindow: window
    }
}
