import QtQuick
import QtQuick.Shapes
import Korvessan
import Korvessan.Kit

// What the films screen shows while there is no film: the mark, what the
// program does, a new film at once or from a folder, and how working with
// the editor goes, in four steps.
Item {
    id: welcome
    property var model                  // FilmsViewModel
    property var markMoment             // none: the mark animates
    property bool shown: false
    signal startFromFolder

    readonly property var motion: (Gate.motionSetting, Gate.animation("glide"))

    Component.onCompleted: {
        if (model && model.preview) {
            fade.enabled = false
            shown = true
            fade.enabled = true
        } else {
            shown = true
        }
    }

    // "New film" is the page's default action: Return makes one while the
    // page shows, whatever holds the keyboard on it (an open menu and an
    // alert keep their own Return).
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: welcome.visible && welcome.model !== undefined && welcome.model !== null
        onActivated: welcome.model.newFilm()
    }

    // The page stands on the canvas, which the glow fades into at its edge.
    Rectangle {
        anchors.fill: parent
        color: Gate.surface.canvas
    }
    // The glow behind the column: the page's square, centred at (0.5, 0.42)
    // and squeezed to 0.9 of its height about that point, so it stays
    // inside the page and leaves the titlebar above it drawn.
    Shape {
        objectName: "welcomeGlow"
        width: 100
        height: 100
        y: welcome.height * 0.42 * (1 - 0.9)
        transform: Scale { xScale: welcome.width / 100; yScale: welcome.height / 100 * 0.9 }
        ShapePath {
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: 50; centerY: 42; centerRadius: 50
                focalX: 50; focalY: 42; focalRadius: 0
                GradientStop { position: 0; color: Gate.steel[3] }
                GradientStop { position: 0.7; color: Gate.surface.canvas }
                GradientStop { position: 1; color: Gate.surface.canvas }
            }
            startX: 0; startY: 0
            PathLine { x: 100; y: 0 }
            PathLine { x: 100; y: 100 }
            PathLine { x: 0; y: 100 }
            PathLine { x: 0; y: 0 }
        }
    }

    Column {
        id: centre
        objectName: "welcomeColumn"
        anchors.horizontalCenter: parent.horizontalCenter
        // Centred in the whole page, the steps' strip in front of it, and raised 20.
        y: (welcome.height - height) / 2 - 20
        spacing: 22

        Item {
            id: markItem
            objectName: "welcomeMark"
            width: 168
            height: 168
            anchors.horizontalCenter: parent.horizontalCenter
            opacity: welcome.shown ? 1 : 0
            // Set down 8 points, it rises as it fades in; the desktop's own
            // reduce-motion setting, not the interface's, keeps it in place.
            readonly property real drop: (Gate.motionSetting, Gate.desktopReducesMotion()) ? 0 : 8
            transform: Translate {
                y: welcome.shown ? 0 : markItem.drop
                Behavior on y { enabled: fade.enabled; MotionAnimation { motion: "glide" } }
            }
            Behavior on opacity { id: fade; MotionAnimation { motion: "glide" } }
            GateShadow { objectName: "welcomeMarkShadow"; blur: 22; offsetY: 34; color: Qt.rgba(0, 0, 0, 0.85); brandMark: true }
            ChromeMark {
                anchors.fill: parent
                size: 168
                at: welcome.markMoment === undefined || welcome.markMoment === null ? NaN : welcome.markMoment
            }
        }

        Column {
            spacing: 22
            anchors.horizontalCenter: parent.horizontalCenter
            opacity: welcome.shown ? 1 : 0
            Behavior on opacity { enabled: fade.enabled; MotionAnimation { motion: "glide" } }

            GateText {
                objectName: "welcomeTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                textFormat: Text.PlainText
                text: "Start a film"
                font: Gate.tracked(Gate.brandFont(56, 125, 800), -1.4)
                color: Gate.text.primary
            }
            GateText {
                objectName: "welcomeParagraph"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, 490)
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                lineSpacing: 4.5
                text: "Tell the editor what you're making, bring your footage, and it will build a first cut for you to watch. You direct. It cuts."
                font: Gate.uiFont(15, 400)
                color: Gate.text.secondary
            }
            Item { width: 1; height: 6 - 22 }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                GateButton {
                    objectName: "welcomeNewFilm"
                    kind: "steel"
                    size: "large"
                    icon: "plus"
                    text: "New film"
                    onClicked: if (welcome.model) welcome.model.newFilm()
                }
                GateButton {
                    id: startFrom
                    objectName: "welcomeStartFrom"
                    kind: "normal"
                    size: "large"
                    text: "Start from"
                    icon: ""
                    trailingIcon: "chevron.down"
                    trailingIconWeight: Font.DemiBold
                    onClicked: startMenu.open()
                }
            }
        }
    }

    // The "Start from" menu, under its button.
    GateMenu {
        id: startMenu
        objectName: "startFromMenu"
        anchor: startFrom
        entries: [
            { "title": "A Script…", "icon": "doc.text", "id": "script" },
            { "title": "A Story…", "icon": "text.book.closed", "id": "story" },
            { "title": "A Folder of Footage…", "icon": "folder", "id": "folder" }
        ]
        onChosen: id => {
            if (!welcome.model) return
            if (id === "folder") welcome.startFromFolder()
            else welcome.model.startFromScriptChosen(id === "story")
        }
    }

    // How it works: four steps of 220 points with hairlines between them.
    RoundedClip {
        id: strip
        objectName: "howItWorks"
        // Read as a container of its steps.
        Accessible.role: Accessible.Grouping
        Accessible.name: "How it works, 4 items"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 44
        width: 883
        height: steps.height
        radius: 12
        // The hairlines between the steps are this ground showing through.
        ClippedFill { anchors.fill: parent; color: Gate.line.subtle }
        Row {
            id: steps
            spacing: 1
            readonly property real tallest: Math.max(s1.implicitHeight, s2.implicitHeight, s3.implicitHeight, s4.implicitHeight)
            height: tallest
            FilmsWelcomeStep { id: s1; number: 1; title: "Brief"; line: "A few sentences on how it should feel."; height: steps.tallest }
            FilmsWelcomeStep { id: s2; number: 2; title: "Footage"; line: "The editor logs and transcribes every take."; height: steps.tallest }
            FilmsWelcomeStep { id: s3; number: 3; title: "First look"; line: "It assembles a cut. You see it before anyone."; height: steps.tallest }
            FilmsWelcomeStep { id: s4; number: 4; title: "Notes"; line: "Watch, mark, give notes. It recuts."; height: steps.tallest }
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "transparent"
            border.color: Gate.line.subtle
            border.width: 1
        }
    }
}
