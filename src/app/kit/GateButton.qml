import QtQuick
import QtQuick.Window
import Korvessan.Kit

// The kit's push button: six kinds, three sizes, an optional icon, count tag,
// key hint and trailing mark (a menu's chevron). It keeps no state but hover. Tab reaches it from a field or
// control of its sheet or pane (the kit's tab order, not Qt's own chain, so a
// room holding the keyboard keeps its keys); Space or Return presses it.
Item {
    id: button
    // plain: the label alone in the secondary ink, no fill and no change
    // under the pointer.
    property string kind: "normal"   // normal, steel, ghost, danger, ghostDanger, plain
    property string size: "regular"  // regular, large, small
    property bool iconOnly: false
    property string text
    property string icon
    // The icon's size in points and its weight; the kit's buttons draw
    // theirs at 12, medium.
    property real iconPixels: 12
    property int iconWeight: Font.Medium
    property string count
    property string keyHint
    // The key hint as a key cap's legend: monospaced, in the disabled colour.
    property bool keyHintCap: false
    // The label's own colour where it differs from the kind's ink.
    property color labelColor: ink
    // A small symbol after the label, as a pull-down's chevron.
    property string trailingIcon
    property real trailingIconPixels: 9
    property int trailingIconWeight: Font.Normal
    // The room between its parts (icon, label, count, key hint, mark).
    property real gap: 6
    // Shown as the kit's tooltip under a resting pointer, also while the
    // button is disabled: there it says why.
    property string help
    signal clicked

    // A stop of the kit's tab order while it can be pressed.
    readonly property bool tabStop: enabled
    Keys.onSpacePressed: (event) => {
        if (!event.isAutoRepeat) button.clicked();
    }
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    readonly property bool hovered: area.containsMouse
    readonly property bool pressed: area.pressed
    readonly property var metrics: ({
            "regular": { "height": 28, "padding": 11, "radius": 8, "font": 12.5, "inset": 4 },
            "large": { "height": 36, "padding": 16, "radius": 10, "font": 13, "inset": 5 },
            "small": { "height": 22, "padding": 8, "radius": 6, "font": 11.5, "inset": 3 }
        })[size]
    readonly property bool steel: kind === "steel"
    readonly property bool ghost: kind === "ghost" || kind === "ghostDanger"
    readonly property bool plain: kind === "plain"
    // Read once, as the button is built.
    readonly property var motion: Gate.animation("snap")
    readonly property color ink: kind === "steel" ? Gate.button.steelInk
        : kind === "danger" || kind === "ghostDanger" ? Gate.state.alert
        : plain || (kind === "ghost" && !hovered) ? Gate.text.secondary : Gate.text.primary

    // The ink as it fades on hover, for the icons, count and key hint: the
    // whole label turns with the title.
    property color inkShown: ink
    Behavior on inkShown {
        ColorAnimation {
            duration: button.motion.duration
            easing.type: button.motion.linear ? Easing.Linear : Easing.Bezier
            easing.bezierCurve: button.motion.curve
        }
    }
    // A line thinner than a pixel is drawn one pixel wide with the share of
    // its colour it would cover: the scene graph draws part of a pixel
    // whole or not at all.
    readonly property real pixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    function thinWidth(points) { return Math.max(points, 1 / pixelRatio); }
    function thinColour(c, points) { return Qt.rgba(c.r, c.g, c.b, c.a * Math.min(1, points * pixelRatio)); }

    implicitHeight: metrics.height
    // The label's first baseline, or the icon's when there is no title, so a
    // button lines up on a text's baseline.
    baselineOffset: row.y + (label.visible ? label.y + label.baselineOffset : iconMark.y + iconMark.baselineOffset)
    // The row's width as its label would take it whole: a button laid out
    // narrower than that ends its label in an ellipsis.
    readonly property real wholeRowWidth: {
        // The parts' own conditions, not their visibility: a button not yet
        // shown measures as it will be shown.
        const parts = [[icon !== "", iconMark.width], [text !== "", label.implicitWidth],
                       [count !== "", countTag.width], [keyHint !== "", keyHintTag.width],
                       [trailingIcon !== "", trailingMark.width]];
        let sum = 0, shown = 0;
        for (const part of parts)
            if (part[0]) {
                sum += part[1];
                ++shown;
            }
        return sum + Math.max(0, shown - 1) * row.spacing;
    }
    implicitWidth: iconOnly ? Math.max(metrics.height, wholeRowWidth) : wholeRowWidth + 2 * metrics.padding
    opacity: enabled ? 1 : 0.4

    component Fade: NumberAnimation {
        duration: button.motion.duration
        easing.type: button.motion.linear ? Easing.Linear : Easing.Bezier
        easing.bezierCurve: button.motion.curve
    }


    Item {
        id: body
        anchors.fill: parent
        // Pressed moves down half a pixel at once; ghosts stay.
        transform: Translate { y: button.pressed && !button.ghost && !button.plain ? 0.5 : 0 }

        // normal and danger
        Rectangle {
            anchors.fill: parent
            visible: !button.steel && !button.ghost && !button.plain
            radius: button.metrics.radius
            color: button.pressed ? Gate.surface.panel : Gate.surface.raised
            // Pressing shows the panel fill at once and releasing brings the
            // hover fill back at once; only the pointer's coming and going fades.
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: Gate.surface.hover
                visible: !button.pressed
                opacity: button.hovered ? 1 : 0
                Behavior on opacity { Fade {} }
            }
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: "transparent"
                border.color: Gate.line.subtle
                border.width: 1
            }
            Rectangle {
                x: button.metrics.inset
                y: 1
                width: parent.width - 2 * button.metrics.inset
                height: 1
                color: Qt.rgba(1, 1, 1, 0.06)
            }
        }

        // steel
        Rectangle {
            id: steelFill
            objectName: "steelFill"
            anchors.fill: parent
            visible: button.steel
            radius: button.metrics.radius
            gradient: Gradient {
                GradientStop { position: 0; color: button.pressed ? Gate.button.steelBottom : Gate.button.steelTop }
                GradientStop {
                    position: 0.92
                    color: button.pressed ? Gate.oklch(0.96, 0.002, 265) : Gate.button.steelBottom
                }
            }
            GateShadow { blur: 1; offsetY: 1; color: Qt.rgba(0, 0, 0, 0.6); cornerRadius: parent.radius }
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                visible: !button.pressed
                opacity: button.hovered ? 1 : 0
                Behavior on opacity { Fade {} }
                gradient: Gradient {
                    GradientStop { position: 0; color: Gate.button.steelHoverTop }
                    GradientStop { position: 0.92; color: Gate.button.steelHoverBottom }
                }
            }
            // The edge light along the top and the shade along the bottom:
            // the outline stroked a point wide on its line, of which the half
            // inside the button's top and bottom point shows.
            Item {
                x: 1
                width: parent.width - 2
                height: 1
                clip: true
                Rectangle {
                    width: parent.width
                    height: steelFill.height
                    radius: steelFill.radius
                    color: "transparent"
                    border.color: button.thinColour(Qt.rgba(1, 1, 1, 1), 0.5)
                    border.width: button.thinWidth(0.5)
                }
            }
            Item {
                x: 1
                y: parent.height - 1
                width: parent.width - 2
                height: 1
                clip: true
                Rectangle {
                    y: 1 - steelFill.height
                    width: parent.width
                    height: steelFill.height
                    radius: steelFill.radius
                    color: "transparent"
                    border.color: button.thinColour(Qt.rgba(0, 0, 0, 0.22), 0.5)
                    border.width: button.thinWidth(0.5)
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: "transparent"
                border.color: button.thinColour(Qt.rgba(0, 0, 0, 0.5), 0.5)
                border.width: button.thinWidth(0.5)
            }
        }

        // ghost and ghostDanger: a fill only under the pointer
        Rectangle {
            anchors.fill: parent
            visible: button.ghost
            radius: button.metrics.radius
            color: Gate.surface.raised
            opacity: button.hovered ? 1 : 0
            Behavior on opacity { Fade {} }
        }

        Row {
            id: row
            anchors.centerIn: parent
            spacing: button.gap
            KitIcon {
                id: iconMark
                visible: button.icon !== ""
                anchors.verticalCenter: parent.verticalCenter
                symbol: button.icon
                pixels: button.iconPixels
                font.weight: button.iconWeight
                color: button.inkShown
            }
            GateText {
                id: label
                visible: button.text !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, implicitWidth + button.width - button.implicitWidth))
                text: button.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: button.labelColor
                font: Gate.uiFont(button.metrics.font, button.steel && button.size !== "small" ? 600 : 500)
                Behavior on color {
                    ColorAnimation {
                        duration: button.motion.duration
                        easing.type: button.motion.linear ? Easing.Linear : Easing.Bezier
                        easing.bezierCurve: button.motion.curve
                    }
                }
            }
            CountTag {
                id: countTag
                visible: button.count !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: button.count
                onSteel: button.steel
                ink: button.inkShown
            }
            KeyHint {
                id: keyHintTag
                visible: button.keyHint !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: button.keyHint
                ink: button.inkShown
                cap: button.keyHintCap
            }
            KitIcon {
                id: trailingMark
                objectName: "trailingIcon"
                visible: button.trailingIcon !== ""
                anchors.verticalCenter: parent.verticalCenter
                symbol: button.trailingIcon
                pixels: button.trailingIconPixels
                font.weight: button.trailingIconWeight
                color: button.inkShown
            }
        }
    }

    // The keyboard's focus, drawn as a field's: a soft halo round the button.
    Rectangle {
        objectName: "focusRing"
        visible: button.activeFocus
        // Under the body, as when it came first; after it in the tree, so the
        // body stays the button's first child.
        z: -1
        anchors.fill: parent
        anchors.margins: -3
        radius: button.metrics.radius + 3
        color: Qt.rgba(1, 1, 1, 0.08)
        border.width: 1
        border.color: Gate.text.secondary
    }

    // The pointer meets the button's rounded shape, its clear corners
    // left to what lies behind.
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        onClicked: button.clicked()
        containmentMask: QtObject {
            function contains(point: point): bool {
                const r = Math.min(button.metrics.radius, area.width / 2, area.height / 2);
                const dx = Math.max(r - point.x, point.x - (area.width - r), 0);
                const dy = Math.max(r - point.y, point.y - (area.height - r), 0);
                if (point.x < 0 || point.y < 0 || point.x > area.width || point.y > area.height)
                    return false;
                return dx * dx + dy * dy <= r * r;
            }
        }
    }
}
