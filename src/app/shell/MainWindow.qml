import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Shell

// The main window's content: the films screen while no film is open, else
// one film window, made anew for each film object; and the one alert,
// titled "Korvessan", over the application's error, else the film's; over
// everything, the desktop layer's questions and panels.
Item {
    id: main
    objectName: "mainWindow"
    required property var app
    property var desktop: null

    MainAlert {
        id: alert
        app: main.app
        // The keyboard goes back where it was once the alert is answered:
        // a sheet under it still answers Escape.
        property Item returnFocus: null
        property bool wasShown: false
        onChanged: {
            if (shown === wasShown)
                return;
            wasShown = shown;
            if (shown) {
                const focused = main.Window.activeFocusItem;
                returnFocus = focused && focused !== alertCard ? focused : null;
            } else if (returnFocus) {
                const item = returnFocus;
                returnFocus = null;
                if (item.visible) item.forceActiveFocus();
            }
        }
    }

    // While a film's files wait on another program, Escape gives the open
    // up, whatever else holds the keyboard.
    Shortcut {
        sequence: "Escape"
        enabled: main.app !== null && main.app.opening === true
        onActivated: main.app.abandonOpening()
    }

    Rectangle {
        anchors.fill: parent
        color: Gate.surface.ground
    }

    // A one-element model: a new film object rebuilds the film window.
    Repeater {
        model: alert.film ? [alert.film] : []
        delegate: FilmWindow {
            required property var modelData
            width: main.width
            height: main.height
            film: modelData
            app: main.app
        }
    }

    // The films screen lives only while no film is open: its refresh ends with it.
    Loader {
        objectName: "filmsScreen"
        anchors.fill: parent
        active: !alert.film
        sourceComponent: FilmsView { app: main.app }
    }

    // The alert: one message and "OK", which clears both errors.
    Rectangle {
        objectName: "alert"
        anchors.fill: parent
        visible: alert.shown
        z: 100
        color: Gate.surface.scrim
        MouseArea { anchors.fill: parent }
        Rectangle {
            id: alertCard
            anchors.centerIn: parent
            width: 340
            height: card.implicitHeight + 36
            radius: 12
            color: Gate.surface.raised
            border.width: 1
            border.color: Gate.over(Gate.line.strong, color)
            Column {
                id: card
                x: 18
                y: 18
                width: parent.width - 36
                spacing: 10
                GateText {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: "Korvessan"
                    horizontalAlignment: Text.AlignHCenter
                    font: Gate.font.title
                    color: Gate.text.primary
                }
                GateText {
                    objectName: "alertMessage"
                    width: parent.width
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    text: alert.text
                    font: Gate.font.body
                    color: Gate.text.secondary
                }
                GateButton {
                    objectName: "alertOK"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "OK"
                    onClicked: alert.dismiss()
                }
            }
            Keys.onEscapePressed: alert.dismiss()
            Keys.onReturnPressed: alert.dismiss()
            focus: alert.shown
        }
    }

    DesktopPanelsView {
        anchors.fill: parent
        panels: main.desktop ? main.desktop.panels : null
    }

    DesktopAlertView {
        z: 200
        anchors.fill: parent
        alerts: main.desktop ? main.desktop.alerts : null
    }
}
