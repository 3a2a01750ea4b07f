import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Shell

// The screening's 52-point titlebar over the picture: the drag area, the
// film and cut names, the room switcher in the middle, the editor pill and
// the way back to the notes; on a gradient from black to clear.
Item {
    id: bar
    objectName: "watchTitlebar"
    required property var view
    required property var texts
    // The editor's status popover, the system's, which the shell sets in
    // place; made in a loader that offers the film.
    property Component editorPopover
    signal end
    height: 52

    Rectangle {
        anchors.fill: parent
        enabled: false
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.7) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0) }
        }
    }

    TitlebarDragArea {
        objectName: "watchDragArea"
        anchors.fill: parent
    }

    Row {
        id: leading
        x: 20
        height: parent.height
        spacing: 10

        Item { width: 62; height: 1; anchors.verticalCenter: parent.verticalCenter }

        // The title takes no clicks: drags and double clicks reach the drag area.
        // Long names end in an ellipsis, the least gap of 12 points and the
        // row's spacing before the trailing buttons, the film's name keeping
        // at least half of what is left.
        Row {
            id: title
            objectName: "watchTitle"
            readonly property real room: Math.max(0, bar.width - leading.x - 62 - 10 - 10 - 12 - 10 - trailing.width - 12)
            readonly property real names: Math.max(0, room - separator.width - 2 * spacing)
            anchors.verticalCenter: parent.verticalCenter
            enabled: false
            spacing: 2
            Text {
                id: filmName
                objectName: "watchFilmName"
                width: Math.min(implicitWidth, Math.max(title.names / 2, title.names - cutName.implicitWidth))
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: bar.texts.filmName || "Film"
                leftPadding: 7
                rightPadding: 7
                maximumLineCount: 1
                font: Gate.uiFont(13, Font.DemiBold)
                color: Gate.text.primary
            }
            Text {
                id: separator
                textFormat: Text.PlainText
                text: "/"
                leftPadding: 2
                rightPadding: 2
                font: Gate.uiFont(13, Font.Normal)
                color: Gate.text.disabled
            }
            Text {
                id: cutName
                objectName: "watchCutName"
                width: Math.min(implicitWidth, title.names - filmName.width)
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: bar.texts.cutName || "Working cut"
                leftPadding: 7
                rightPadding: 7
                maximumLineCount: 1
                font: Gate.uiFont(13, Font.Medium)
                color: Gate.text.secondary
            }
        }
    }

    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Item {
            id: pillButton
            objectName: "watchEditorPill"
            readonly property string help: "The editor"
            width: pill.implicitWidth
            height: pill.implicitHeight
            anchors.verticalCenter: parent.verticalCenter
            // Drawn closed even while its popover is open.
            EditorPill {
                id: pill
                pillState: bar.view.pill
                open: false
                program: bar.view.program
            }
            MouseArea {
                id: pillArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: bar.view.showEditorPopover = !bar.view.showEditorPopover
            }
            KitPopover {
                objectName: "watchEditorPopover"
                presented: bar.view.showEditorPopover
                edge: "bottom"
                anchorToggles: true
                onDismissed: bar.view.showEditorPopover = false
                // The same status as the film window's titlebar gives.
                Loader {
                    readonly property var film: bar.view.film
                    focus: true
                    sourceComponent: bar.editorPopover
                }
            }
        }

        GateButton {
            objectName: "backToNotes"
            anchors.verticalCenter: parent.verticalCenter
            readonly property string help: "Back to notes (esc)"
            kind: "ghost"
            size: "regular"
            iconOnly: false
            icon: "text.bubble"
            text: "Back to notes"
            keyHint: "esc"
            onClicked: bar.end()
        }
    }

    Item {
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
        RoomSwitcher { view: bar.view }
    }
}
