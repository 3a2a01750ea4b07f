import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Finish

// The lock stage: the picture (a click plays or pauses), the "Scenes" row
// with the help line and Done, and the bar of one tile per scene, as wide as
// its running time. A click selects a tile; a shift-click locks the open
// scenes from the anchor; unlocking asks first.
Rectangle {
    id: stage
    objectName: "lockStage"
    required property var view
    readonly property var film: view.film
    color: Gate.surface.canvas

    LockStageView { id: lockView; film: stage.film }
    // The unlock question goes with the stage: it isn't asked again when the
    // stage next opens.
    Component.onDestruction: if (lockView.confirming) lockView.cancelUnlock()

    Item {
        id: pictureArea
        objectName: "pictureArea"
        width: parent.width
        height: parent.height - titleRow.height - bar.height - 24
        readonly property var box: lockView.pictureBox(width, height)
        PictureView {
            id: picture
            objectName: "picture"
            x: pictureArea.box.x
            y: pictureArea.box.y
            width: pictureArea.box.width
            height: pictureArea.box.height
            aspect: lockView.aspect
            player: lockView.preview ? null : stage.view.player
            still: lockView.preview ? lockView.stillArt : ""
            HUDTag {
                objectName: "hud"
                x: 12
                y: parent.height - height - 12
                text: lockView.hud
            }
            MouseArea {
                anchors.fill: parent
                onClicked: lockView.togglePlayback()
            }
        }
        // Centred over the picture, which stands lower than the area's middle.
        Item {
            objectName: "preparing"
            visible: lockView.preparing
            anchors.centerIn: picture
            width: preparingRow.width + 24
            height: preparingRow.height + 24
            GlassBackground {
                objectName: "preparingGlass"
                anchors.fill: parent
                radius: 10
            }
            Row {
                id: preparingRow
                anchors.centerIn: parent
                spacing: 8
                GateSpinner { anchors.verticalCenter: parent.verticalCenter }
                GateText {
                    objectName: "preparingText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Preparing picture"
                    textFormat: Text.PlainText
                    font: Gate.font.small
                    color: Gate.text.secondary
                }
            }
        }
    }

    Item {
        id: titleRow
        y: pictureArea.height
        x: 24
        width: parent.width - 48
        height: 24 + Math.max(doneButton.height, 20)
        Row {
            y: 14
            spacing: 10
            height: doneButton.height
            GateText {
                id: scenesTitle
                anchors.verticalCenter: parent.verticalCenter
                text: "Scenes"
                textFormat: Text.PlainText
                font: Gate.brandFont(14, 112, 700)
                color: Gate.text.primary
            }
            GateText {
                objectName: "help"
                anchors.verticalCenter: parent.verticalCenter
                text: lockView.help
                textFormat: Text.PlainText
                font: Gate.font.small
                color: Gate.text.tertiary
                elide: Text.ElideRight
                // The row's 10 stands on both sides of the flexible gap before Done.
                width: Math.max(0, Math.min(implicitWidth, titleRow.width - scenesTitle.width - 10 - 10 - 10
                                                           - doneButton.width))
            }
        }
        GateButton {
            id: doneButton
            objectName: "done"
            anchors.right: parent.right
            y: 14
            kind: "ghost"
            size: "small"
            text: "Done"
            onClicked: lockView.done()
            help: "Back to the cut (Esc)"
        }
    }

    // Many short scenes make the row wider than the bar; it then scrolls.
    KitScrollView {
        id: bar
        objectName: "lockBar"
        x: 24
        y: titleRow.y + titleRow.height
        width: parent.width - 48
        height: 84
        contentWidth: tiles.width
        contentHeight: height
        interactive: contentWidth > width
        Accessible.role: Accessible.Grouping
        Accessible.name: "Scenes"
        readonly property var widths: lockView.widths(width)
        Row {
            id: tiles
            height: 84
            spacing: 3
            Repeater {
                // Known by scene, so a tile lives on through a change of its lock and can settle into it.
                model: KeyedRows { source: lockView.tiles }
                delegate: Item {
                    id: tile
                    required property var row
                    required property int index
                    readonly property var modelData: row
                    readonly property bool locked: modelData.locked
                    // How locked the tile looks, 0 to 1: a change of the lock
                    // settles in, the picture's grey, its dimming, the lines
                    // and the marks together.
                    property real lockedAmount: locked ? 1 : 0
                    MotionBehavior on lockedAmount { motion: "settle" }
                    readonly property bool highlighted: lockView.hovered === modelData.id || lockView.selected === modelData.id
                    objectName: "tile-" + modelData.id
                    width: bar.widths[index] || 24
                    height: 84
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.accessible
                    // Its one action locks an open scene or asks to unlock a locked one.
                    Accessible.description: locked ? "Unlock" : "Lock"
                    Accessible.onPressAction: lockView.control(modelData.id)
                    Rectangle {
                        anchors.fill: parent
                        radius: 6
                        color: Gate.surface.panel
                        Thumbnail {
                            anchors.fill: parent
                            cornerRadius: 6
                            path: tile.modelData.thumbnail
                            art: tile.modelData.art
                            opacity: 0.6 - 0.32 * tile.lockedAmount
                            greyscale: tile.lockedAmount
                        }
                        // The lines at 0.08, fading in and out with the lock.
                        Hatching {
                            objectName: "lockHatching"
                            anchors.fill: parent
                            radius: 6
                            strength: 0.08
                            visible: opacity > 0
                            opacity: tile.lockedAmount
                        }
                    }
                    // The whole tile is under the pointer, its lock control
                    // too: a handler's hover isn't taken by the control's own.
                    HoverHandler {
                        onHoveredChanged: {
                            if (hovered)
                                lockView.hovered = tile.modelData.id;
                            else if (lockView.hovered === tile.modelData.id)
                                lockView.hovered = "";
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onClicked: (mouse) => {
                            // The film's scene menu, at the pointer.
                            if (mouse.button === Qt.RightButton) {
                                sceneMenu.entries = stage.view.sceneMenu(tile.modelData.id);
                                sceneMenu.popup();
                                return;
                            }
                            lockView.select(tile.modelData.id, (mouse.modifiers & Qt.ShiftModifier) !== 0);
                        }
                    }
                    // Both rows cast a soft black shadow, a point down.
                    Row {
                        x: 9
                        y: 8
                        width: parent.width - 18
                        // The mark and the 5 after it; the mark fades in as
                        // the label makes room for it.
                        readonly property real markPlace: (lockedMark.width + 5) * tile.lockedAmount
                        Item {
                            objectName: "topMarkPlace"
                            visible: tile.lockedAmount > 0
                            opacity: tile.lockedAmount
                            width: parent.markPlace
                            height: lockedMark.height
                            anchors.verticalCenter: parent.verticalCenter
                            RowShadow { objectName: "shadow-lockedMark"; caster: lockedMark }
                            KitIcon {
                                id: lockedMark
                                objectName: "lockedMark"
                                symbol: "lock.fill"
                                pixels: 8
                                font.weight: Font.DemiBold
                                color: Gate.text.primary
                            }
                        }
                        Item {
                            width: parent.width - parent.markPlace
                            height: label.height
                            RowShadow { objectName: "shadow-label"; caster: label }
                            GateText {
                                id: label
                                objectName: "label"
                                width: parent.width
                                text: tile.modelData.label
                                textFormat: Text.PlainText
                                font: Gate.uiFont(11, 500, true)
                                color: Gate.text.primary
                                elide: Text.ElideRight
                            }
                        }
                    }
                    // The time gives way, cut at its tail, to the lock
                    // control or mark: the row's 4 stands on both sides of
                    // the flexible gap between them.
                    RowShadow { objectName: "shadow-range"; caster: range }
                    GateText {
                        id: range
                        objectName: "range"
                        x: 9
                        y: parent.height - 8 - height
                        width: Math.max(0, Math.min(implicitWidth, parent.width - 18
                                        - (control.visible ? control.width + 8 : mark.visible ? mark.width + 8 : 0)))
                        text: tile.modelData.range
                        textFormat: Text.PlainText
                        font: Gate.uiFont(10.5, 500, true)
                        color: Gate.text.secondary
                        elide: Text.ElideRight
                    }
                    GateButton {
                        id: control
                        objectName: "lockControl"
                        visible: tile.highlighted && !lockView.pictureLocked
                        anchors.right: parent.right
                        anchors.rightMargin: 9
                        y: parent.height - 8 - height
                        kind: "normal"
                        size: "small"
                        icon: tile.locked ? "lock.open" : "lock.fill"
                        // A small icon label: the symbol at 9, semibold.
                        iconPixels: 9
                        iconWeight: Font.DemiBold
                        text: tile.locked ? "Unlock" : "Lock"
                        onClicked: lockView.control(tile.modelData.id)
                        help: tile.modelData.tooltip
                    }
                    RowShadow { objectName: "shadow-lockMark"; caster: mark }
                    KitIcon {
                        id: mark
                        objectName: "lockMark"
                        visible: tile.lockedAmount > 0 && !(tile.highlighted && !lockView.pictureLocked)
                        opacity: tile.lockedAmount
                        anchors.right: parent.right
                        anchors.rightMargin: 9
                        y: parent.height - 8 - height
                        symbol: "lock.fill"
                        pixels: 8
                        font.weight: Font.DemiBold
                        color: Gate.text.secondary
                    }
                    Rectangle {
                        objectName: "tileBorder"
                        anchors.fill: parent
                        radius: 6
                        color: "transparent"
                        border.width: tile.highlighted ? 1.5 : 1
                        // From the open line to the locked one as the lock settles.
                        readonly property color open: Gate.line.subtle
                        readonly property color shut: Gate.line.strong
                        readonly property real t: tile.lockedAmount
                        border.color: tile.highlighted ? Gate.text.primary
                                    : Qt.rgba(open.r + (shut.r - open.r) * t, open.g + (shut.g - open.g) * t,
                                              open.b + (shut.b - open.b) * t, open.a + (shut.a - open.a) * t)
                    }
                }
            }
        }
    }

    // Unlocking a scene asks first. While it asks, the question holds the
    // keyboard as the desktop's alerts do: Return unlocks, Escape cancels,
    // and no key of the room or shortcut of the window below runs.
    Rectangle {
        id: unlockAlert
        objectName: "unlockAlert"
        visible: lockView.confirming
        anchors.fill: parent
        color: Gate.surface.scrim
        // Where the keyboard was before the question came, to give it back.
        property Item returnFocus: null
        onVisibleChanged: {
            if (visible) {
                const item = Window.activeFocusItem;
                returnFocus = item && item !== unlockAlert ? item : null;
                forceActiveFocus();
            } else {
                const item = returnFocus;
                returnFocus = null;
                if (item && item.visible) item.forceActiveFocus();
            }
        }
        Keys.onShortcutOverride: event => event.accepted = true
        Keys.onReturnPressed: lockView.confirmUnlock()
        Keys.onEnterPressed: lockView.confirmUnlock()
        Keys.onEscapePressed: lockView.cancelUnlock()
        Keys.onPressed: event => event.accepted = true
        MouseArea { anchors.fill: parent; onClicked: lockView.cancelUnlock() }
        Rectangle {
            anchors.centerIn: parent
            width: 320
            height: alertColumn.height + 40
            radius: 12
            color: Gate.surface.raised
            border.color: Gate.over(Gate.line.strong, color)
            MouseArea { anchors.fill: parent }
            Column {
                id: alertColumn
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 10
                GateText {
                    objectName: "unlockTitle"
                    width: parent.width
                    text: lockView.unlockTitle
                    textFormat: Text.PlainText
                    font: Gate.uiFont(13, 600)
                    color: Gate.text.primary
                    wrapMode: Text.Wrap
                }
                GateText {
                    width: parent.width
                    text: "The editor can change it again in the next cut."
                    textFormat: Text.PlainText
                    font: Gate.uiFont(12, 400)
                    color: Gate.text.secondary
                    wrapMode: Text.Wrap
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    GateButton { objectName: "cancelUnlock"; text: "Cancel"; onClicked: lockView.cancelUnlock() }
                    GateButton { objectName: "confirmUnlock"; kind: "steel"; text: "Unlock"; onClicked: lockView.confirmUnlock() }
                }
            }
        }
    }
    NativeMenuItems {
        id: sceneMenu
        objectName: "lockSceneMenu"
        onChosen: (id, child) => stage.view.chooseMenu(id, child)
    }

    // A row's soft shadow under one of its texts or marks: black, blurred
    // over 1.5 points, a point lower, shown with it.
    component RowShadow: TextShadow {
        required property Text caster
        visible: caster.visible
        x: caster.x - margin
        y: caster.y + (caster.height - caster.contentHeight) / 2 + 1 - margin
        width: caster.width + 2 * margin
        height: caster.contentHeight + 2 * margin
        text: caster.text
        font: caster.font
        textWidth: caster.width
        blur: 1.5
        color: "black"
    }
}
