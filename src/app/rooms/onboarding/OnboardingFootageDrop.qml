import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Korvessan
import Korvessan.Kit
import Korvessan.Onboarding

// What the new film starts from: a script or a story on the left, footage on
// the right. Whatever is dropped, chosen or taken from a card is sorted the
// same way, whichever zone it lands on.
Rectangle {
    id: step
    objectName: "onboardingFootageDrop"
    required property var film
    color: Gate.surface.ground
    focus: true
    // The shake's steps are set one after another, each moved to with the
    // snap, the next coming before it has arrived. Always the snap: only the
    // desktop's reduce motion holds the shake back, and then it never starts.
    property real shakeTarget: 0
    property real shakeOffset: shakeTarget
    Behavior on shakeOffset {
        NumberAnimation {
            duration: Gate.motion.snap.duration
            easing.type: Easing.Bezier
            easing.bezierCurve: Gate.motion.snap.curve
        }
    }
    property bool scriptTargeted: false
    // The window's own Escape stands (an open it can give up): two would
    // answer neither.
    property bool windowTakesEscape: false

    OnboardingDropModel {
        id: drop
        objectName: "footageDropModel"
        film: step.film
        // The desktop's own setting alone holds the shake back.
        onShake: if (!Gate.desktopReducesMotion()) shaker.restart()
    }
    SequentialAnimation {
        id: shaker
        // Five steps 0.06 s apart, always ending still.
        PropertyAction { target: step; property: "shakeTarget"; value: 4 }
        PauseAnimation { duration: 60 }
        PropertyAction { target: step; property: "shakeTarget"; value: -4 }
        PauseAnimation { duration: 60 }
        PropertyAction { target: step; property: "shakeTarget"; value: 4 }
        PauseAnimation { duration: 60 }
        PropertyAction { target: step; property: "shakeTarget"; value: -4 }
        PauseAnimation { duration: 60 }
        PropertyAction { target: step; property: "shakeTarget"; value: 0 }
        PauseAnimation { duration: 60 }
    }

    // Escape opens the brief while the step shows, wherever the keyboard is
    // in the window (a popover closed with it leaves the keyboard nowhere);
    // what stands over the page, a menu and an alert keep their own Escape.
    Shortcut {
        sequence: "Escape"
        enabled: step.visible && step.focus && !drop.covered && !step.windowTakesEscape
        onActivated: drop.editBrief()
    }
    // "Choose folder…"'s key, while the page stands in front: a sheet or a
    // menu over it holds the keys, and no panel opens behind it.
    Shortcut {
        sequence: "Ctrl+Shift+I"
        enabled: step.visible && !drop.covered
        onActivated: drop.chooseFolder()
    }

    component Zone: Rectangle {
        id: zone
        property bool targeted: false
        // How far the zone's content stands aside, the frame staying still.
        property real shake: 0
        default property alias content: inner.data
        signal entered(var urls)
        signal exited
        signal dropped(var urls)
        radius: 20
        color: targeted ? Gate.steel[3] : Gate.surface.sunken
        border.width: targeted ? 1.5 : 0
        border.color: Gate.text.primary
        // At rest an elliptical glow lifts the middle, a circle drawn in a
        // unit square stretched to the zone; it fades to the ground before
        // the rounded corners, so the square cut never shows.
        Item {
            anchors.fill: parent
            clip: true
            visible: !zone.targeted
            Shape {
                objectName: "zoneGlow"
                width: 100
                height: 100
                transform: Scale { xScale: zone.width / 100; yScale: zone.height / 100 }
                ShapePath {
                    strokeWidth: -1
                    fillGradient: RadialGradient {
                        centerX: 50; centerY: 45; centerRadius: 60
                        focalX: 50; focalY: 45; focalRadius: 0
                        GradientStop { position: 0; color: Gate.steel[3] }
                        GradientStop { position: 1; color: Gate.surface.sunken }
                    }
                    PathAngleArc { centerX: 50; centerY: 45; radiusX: 60; radiusY: 60; startAngle: 0; sweepAngle: 360 }
                }
            }
        }
        DashedOutline {
            objectName: "zoneOutline"
            anchors.fill: parent
            visible: !zone.targeted
            radius: 20
            lineWidth: 1.5
            dash: 4
            gap: 4
            color: Qt.rgba(1, 1, 1, 0.18)
        }
        // Only drags that carry files are taken.
        DropArea {
            anchors.fill: parent
            keys: ["text/uri-list"]
            onEntered: d => zone.entered(d.urls)
            onExited: zone.exited()
            onDropped: d => { d.accept(); zone.dropped(d.urls); }
        }
        Column {
            id: inner
            objectName: "zoneContent"
            anchors.centerIn: parent
            width: parent.width - 64
            spacing: 18
            transform: Translate { x: zone.shake }
        }
    }
    component Fan: Item {
        id: fan
        property bool spread: false
        property bool boards: false
        property real s: spread ? 6 : 0
        MotionBehavior on s { motion: "settle" }
        width: 210
        height: 120
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.ignored: true
        Repeater {
            model: [{ r: -8, x: -1, y: 22 }, { r: 7, x: 1, y: 26 }, { r: 0, x: 0, y: 0 }]
            Rectangle {
                required property var modelData
                required property int index
                width: 150
                height: 84.375
                x: index === 0 ? -fan.s : index === 1 ? fan.s + 118 : 60
                y: modelData.y
                rotation: modelData.r
                radius: fan.boards ? 4 : 8
                color: Gate.surface.sunken
                GateShadow {
                    objectName: "fanShadow-" + index
                    blur: 20
                    offsetY: 10
                    color: Qt.rgba(0, 0, 0, 0.9)
                    cornerRadius: parent.radius
                }
                // The page's grain runs over the cards: a turned card's hole
                // would be its square bounds, wider than its round corners.
                BoardView {
                    objectName: "fanBoard-" + index
                    anchors.fill: parent
                    visible: fan.boards
                    kind: ["wide", "detail", "close"][index]
                    ClearOfGrain.clear: false
                }
                FootageArtView {
                    objectName: "fanPicture-" + index
                    anchors.fill: parent
                    visible: !fan.boards
                    art: ["night", "room", "dusk"][index]
                    cornerRadius: 8
                    ClearOfGrain.clear: false
                }
                // The card's edge over the board or picture it holds.
                Rectangle {
                    objectName: "fanEdge-" + index
                    anchors.fill: parent
                    radius: parent.radius
                    color: "transparent"
                    border.color: Gate.line.strong
                }
            }
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 28
        spacing: 18
        GateText {
            id: pageTitle
            objectName: "dropTitle"
            topPadding: 6
            anchors.horizontalCenter: parent.horizontalCenter
            text: "What are you starting from?"
            textFormat: Text.PlainText
            font: Gate.brandFont(24, 120, 800)
            color: Gate.text.primary
        }
        Row {
            id: zones
            width: parent.width
            height: parent.height - 18 * 2 - pageTitle.height - footer.height
            spacing: 18
            Zone {
                objectName: "scriptZone"
                width: (parent.width - 18) / 2
                height: parent.height
                targeted: step.scriptTargeted
                Accessible.role: Accessible.Grouping
                Accessible.name: "Drop a script or a story here"
                onEntered: step.scriptTargeted = true
                onExited: step.scriptTargeted = false
                onDropped: urls => { step.scriptTargeted = false; drop.bring(urls, true); }
                Fan { boards: true; spread: step.scriptTargeted }
                GateText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: step.scriptTargeted ? "Drop to bring it in" : "A script or a story"
                    textFormat: Text.PlainText
                    font: Gate.brandFont(34, 125, 800)
                    color: Gate.text.primary
                }
                GateText {
                    objectName: "scriptDescription"
                    width: Math.min(380, parent.width)
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    lineSpacing: 3.5
                    text: "A script is said as written; a story is what happens, with the talking found on the day. The editor lays out what we see and hear, beat by beat, and you plan the shoot from it."
                    textFormat: Text.PlainText
                    font: Gate.uiFont(13.5, 400)
                    color: Gate.text.tertiary
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10
                    GateButton { kind: "normal"; size: "large"; icon: "doc.text"; text: "Choose a script…"; onClicked: drop.chooseScript("script") }
                    GateButton { kind: "normal"; size: "large"; icon: "text.book.closed"; text: "Choose a story…"; onClicked: drop.chooseScript("story") }
                }
                Row {
                    objectName: "scriptFormats"
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 6
                    KitIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "doc.text"; pixels: 10; color: Gate.text.disabled }
                    GateText {
                        text: "Markdown, text, Fountain, Final Draft, PDF"
                        textFormat: Text.PlainText
                        font: Gate.font.small
                        color: Gate.text.disabled
                    }
                }
            }
            Zone {
                id: footageZone
                objectName: "footageZone"
                width: (parent.width - 18) / 2
                height: parent.height
                targeted: drop.targeted
                Accessible.role: Accessible.Grouping
                Accessible.name: "Drop footage here"
                onEntered: urls => { drop.targeted = true; drop.count(urls); }
                onExited: drop.targeted = false
                onDropped: urls => { drop.targeted = false; drop.bring(urls, true); }
                shake: step.shakeOffset
                Fan { spread: drop.targeted }
                GateText {
                    objectName: "footageTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: drop.title
                    textFormat: Text.PlainText
                    font: Gate.brandFont(34, 125, 800)
                    color: Gate.text.primary
                }
                GateText {
                    objectName: "footageMessage"
                    width: Math.min(380, parent.width)
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    lineSpacing: 3.5
                    text: drop.message
                    textFormat: Text.PlainText
                    font: Gate.uiFont(13.5, 400)
                    color: drop.rejected ? Gate.state.alert : Gate.text.tertiary
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10
                    GateButton {
                        objectName: "chooseFolder"
                        kind: "normal"
                        size: "large"
                        icon: "folder"
                        text: "Choose folder…"
                        keyHint: "Ctrl+Shift+I"
                        onClicked: drop.chooseFolder()
                    }
                    GateButton {
                        objectName: "chooseFiles"
                        kind: "ghost"
                        size: "large"
                        icon: "doc.on.doc"
                        text: "Choose files…"
                        onClicked: drop.chooseFiles()
                    }
                    // A menu drawn as a plain button: its icon and words in
                    // the secondary ink, no fill and no change under the pointer.
                    Item {
                        id: cardButton
                        objectName: "cardMenu"
                        anchors.verticalCenter: parent.verticalCenter
                        width: cardLabel.implicitWidth + 32
                        height: 36
                        enabled: drop.cards.length > 0
                        opacity: enabled || drop.preview ? 1 : 0.4
                        readonly property string help: enabled ? "Bring footage from a camera card" : "No camera card connected"
                        readonly property real radius: 8
                        Accessible.role: Accessible.Button
                        Accessible.name: "From a camera card"
                        Accessible.onPressAction: if (enabled) cardMenu.open()
                        // A stop of the kit's tab order while a card can be chosen.
                        readonly property bool tabStop: enabled
                        Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) cardMenu.open() }
                        Keys.onReturnPressed: cardMenu.open()
                        Keys.onEnterPressed: cardMenu.open()
                        FocusRing {}
                        Row {
                            id: cardLabel
                            anchors.centerIn: parent
                            spacing: 6
                            KitIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                symbol: "externaldrive"
                                pixels: 13
                                // The label's type: 13, medium.
                                font.weight: Font.Medium
                                color: Gate.text.secondary
                            }
                            GateText {
                                anchors.verticalCenter: parent.verticalCenter
                                textFormat: Text.PlainText
                                text: "From a camera card"
                                font: Gate.uiFont(13, 500)
                                color: Gate.text.secondary
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: cardButton.enabled
                            onClicked: cardMenu.open()
                        }
                    }
                }
                Row {
                    objectName: "footageFormats"
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 18
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "MOV, MP4, MXF, BRAW, R3D. WAV, synced by its sound"
                    Repeater {
                        model: [
                            { text: "MOV, MP4, MXF, BRAW, R3D", icon: "film" },
                            { text: "WAV, synced by its sound", icon: "waveform" }
                        ]
                        Row {
                            required property var modelData
                            spacing: 6
                            KitIcon { anchors.verticalCenter: parent.verticalCenter; symbol: parent.modelData.icon; pixels: 10; color: Gate.text.disabled }
                            GateText { text: parent.modelData.text; textFormat: Text.PlainText; font: Gate.font.small; color: Gate.text.disabled }
                        }
                    }
                }
            }
        }
        Row {
            id: footer
            objectName: "dropFooter"
            width: parent.width
            // As tall as its tallest item, "Edit brief".
            height: implicitHeight
            spacing: 8
            KitIcon { id: footerIcon; objectName: "footerIcon"; anchors.verticalCenter: parent.verticalCenter; symbol: "doc.plaintext"; pixels: 12; color: Gate.text.disabled }
            // A long feeling ends in an ellipsis where the row runs out: the
            // button, the note and the space of at least 12 between them,
            // with the row's 8 on both sides of it, keep their room.
            GateText {
                objectName: "briefSaved"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, parent.width - footerIcon.width - editBrief.width - 12
                                            - importLine.implicitWidth - 4 * parent.spacing))
                elide: Text.ElideRight
                text: drop.footer
                textFormat: Text.PlainText
                font: Gate.font.small
                color: Gate.text.tertiary
            }
            GateButton { id: editBrief; objectName: "editBrief"; anchors.verticalCenter: parent.verticalCenter; kind: "ghost"; size: "small"; text: "Edit brief"; onClicked: drop.editBrief() }
            Item { width: Math.max(12, parent.width - x - importLine.implicitWidth - 8); height: 1 }
            GateText {
                id: importLine
                objectName: "importNote"
                anchors.verticalCenter: parent.verticalCenter
                text: drop.importNote
                textFormat: Text.PlainText
                font: Gate.font.small
                color: Gate.text.disabled
            }
        }
    }
    GateMenu {
        id: cardMenu
        objectName: "cameraCards"
        readonly property var cards: drop.cards
        anchor: cardButton
        entries: cards.map(c => ({ "title": c.title }))
        onChosen: index => drop.bring([cards[index].url], false)
    }
}
