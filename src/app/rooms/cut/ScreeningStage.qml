import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Screening

// The full-window screening: canvas, picture, hint, quiet labels, dock,
// titlebar and mark toast, back to front. The state and every decision are
// the ScreeningState's; this view feeds it pointer movements, clicks and keys.
FocusScope {
    id: stage
    objectName: "screeningStage"
    required property var view
    property bool startsQuiet: false
    // The editor's status popover for the titlebar, from the shell.
    property Component editorPopover
    readonly property alias state_: screening
    readonly property var t: screening.texts

    focus: true

    ScreeningState {
        id: screening
        film: stage.view.film
        startsQuiet: stage.startsQuiet
    }

    readonly property bool textHasFocus: {
        const item = Window.activeFocusItem
        return item !== null && item !== undefined && item.hasOwnProperty("cursorPosition")
    }

    Component.onCompleted: {
        stage.forceActiveFocus()
        screening.appear()
    }
    Component.onDestruction: screening.disappear()

    Keys.onPressed: (event) => {
        event.accepted = screening.handleKey(event.key, event.text, event.modifiers, stage.textHasFocus)
    }

    WindowReader {
        objectName: "screeningWindowReader"
        anchors.fill: parent
        onWindowReported: (window) => screening.setWindow(window)
    }

    // 1. The canvas.
    Rectangle {
        anchors.fill: parent
        color: Gate.surface.canvas
    }

    // 2. The picture; a click plays or pauses, a double click also toggles full screen.
    Item {
        id: picture
        objectName: "screeningPicture"
        anchors.fill: parent
        Accessible.ignored: true
        PictureView {
            anchors.fill: parent
            player: screening.still === "" ? stage.view.player : null
            still: screening.still
            aspect: screening.aspect
        }
        GateSpinner {
            anchors.centerIn: parent
            visible: screening.preparing
        }
        MouseArea {
            anchors.fill: parent
            onClicked: screening.pictureClicked(1)
            onDoubleClicked: screening.pictureClicked(2)
        }
    }

    // Every pointer movement wakes the controls.
    HoverHandler {
        onPointChanged: screening.pointerAt(point.position.x, point.position.y)
    }

    // 3. The hint, during a film's first two screenings.
    Row {
        id: hint
        objectName: "screeningHint"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 112
        spacing: 8
        enabled: false
        opacity: screening.hintShown ? 1 : 0
        visible: opacity > 0
        MotionBehavior on opacity { motion: "settle" }
        GateText {
            objectName: "screeningHintText"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: "Press"
            font: Gate.uiFont(12, Font.Normal)
            color: Gate.text.tertiary
        }
        Kbd {
            objectName: "screeningHintKey"
            anchors.verticalCenter: parent.verticalCenter
            text: "N"
        }
        GateText {
            objectName: "screeningHintText"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: "to mark a moment. Playback won’t stop."
            font: Gate.uiFont(12, Font.Normal)
            color: Gate.text.tertiary
        }
    }

    // 4. The quiet labels, while the controls are hidden.
    Item {
        id: quiet
        objectName: "quietLabels"
        anchors.fill: parent
        enabled: false
        // Hidden by opacity only: a pin never drawn must not leave its window.
        opacity: screening.chromeVisible ? 0 : 1
        MotionBehavior on opacity { motion: "settle" }
        Row {
            objectName: "quietTally"
            opacity: screening.markCount > 0 ? 1 : 0
            x: 24
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 18
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: stage.t.quietCountLabel || ""
            PinMark {
                anchors.verticalCenter: parent.verticalCenter
                size: 10
                color: Gate.steel[6]
            }
            GateText {
                objectName: "quietCount"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: stage.t.quietCount || ""
                font: Gate.uiFont(11, Font.Medium, true)
                color: Gate.text.disabled
                Accessible.ignored: true
            }
        }
        GateText {
            objectName: "quietTime"
            visible: screening.showTime
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            textFormat: Text.PlainText
            text: stage.t.quietTime || ""
            font: Gate.font.timecodeSmall
            color: Gate.text.disabled
        }
    }

    // The dock and the titlebar take the pointer only while the controls
    // show: hidden, neither they nor anything in them is under it, so a
    // click reaches the picture. They stay enabled, so they fade out as
    // they were drawn, not first dimmed to the disabled look.
    Item {
        objectName: "screeningChrome"
        anchors.fill: parent
        clip: true
        containmentMask: QtObject {
            function contains(point: point): bool {
                return screening.chromeVisible;
            }
        }

        // 5. The dock.
        ScreeningDock {
            id: dock
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            screening: screening
            texts: stage.t
            view: stage.view
            opacity: screening.chromeVisible ? 1 : 0
            MotionBehavior on opacity { motion: "settle" }
        }

        // 6. The titlebar.
        WatchTitlebar {
            id: titlebar
            width: parent.width
            view: stage.view
            texts: stage.t
            editorPopover: stage.editorPopover
            opacity: screening.chromeVisible ? 1 : 0
            MotionBehavior on opacity { motion: "settle" }
            onEnd: screening.end()
        }
    }

    // 7. The mark toast, top-trailing.
    ScreeningMarkToast {
        id: toast
        readonly property var shown: screening.toast
        anchors.right: parent.right
        anchors.rightMargin: 20
        y: 68
        title: shown ? shown.title : toast.title
        time: shown ? shown.time : toast.time
        noteID: shown ? shown.id : toast.noteID
        opacity: shown ? 1 : 0
        enabled: !!shown
        // Slides in from 8 points right unless the system reduces motion,
        // and leaves where it stands, only fading.
        transform: Translate {
            x: toast.shown || toast.opacity > 0 ? 0 : toast.entry
            MotionBehavior on x { motion: "glide" }
        }
        MotionBehavior on opacity { motion: "glide" }
        onHoveredChanged: screening.toastHovered = hovered
        onUndo: screening.undoMark(noteID)
    }
}
