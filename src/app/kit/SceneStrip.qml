import QtQuick
import Korvessan.Kit

// The whole cut at once: scene tiles whose widths follow the scenes'
// lengths, the stretch, the marks under the tiles and the playhead. Presses
// anywhere on the strip reach its gestures (in SceneStripCore); a right-click
// on a tile asks the host for that scene's menu through `menuAsked`. The
// editor's playhead mark lies over it wherever a window gives its value.
SceneStripCore {
    id: strip
    readonly property real tileHeight: tall ? 40 : 24
    readonly property real stretchHeight: tall ? 44 : 28
    readonly property real markY: tall ? 55 : 39
    readonly property real playheadY: tall ? 28 : 20
    readonly property real playheadHeight: tall ? 52 : 36
    // Read by assistive technology as the slider's value.
    readonly property string value: accessibleValue

    implicitHeight: tall ? 64 : 44
    height: implicitHeight
    clip: false

    Accessible.role: Accessible.Slider
    Accessible.name: "Scene strip"
    Accessible.description: accessibleValue
    Accessible.focusable: true
    Accessible.onIncreaseAction: strip.increment()
    Accessible.onDecreaseAction: strip.decrement()


    Repeater {
        model: strip.tileCount
        delegate: Item {
            id: tile
            required property int index
            readonly property var scene: strip.tiles[index] || ({})
            objectName: "tile-" + index
            x: scene.x || 0
            y: 8
            width: scene.width || 2
            height: strip.tileHeight
            Accessible.ignored: true

            Rectangle {
                anchors.fill: parent
                radius: 3
                color: Gate.surface.panel
            }
            Thumbnail {
                objectName: "picture"
                anchors.fill: parent
                cornerRadius: 3
                path: tile.scene.thumbnail || ""
                art: tile.scene.art || "dusk"
                grey: tile.scene.locked === true
                opacity: tile.scene.pictureOpacity || 0.55
            }
            Hatching {
                anchors.fill: parent
                radius: 3
                visible: tile.scene.locked === true
                strength: 0.07
            }
            Row {
                objectName: "label"
                visible: tile.scene.showsLock === true || tile.scene.showsText === true
                // A lock alone on a narrow tile takes from its padding what it
                // needs, so it stands whole inside the tile.
                readonly property real inset: tile.scene.showsText === true ? 6
                    : Math.max(0, Math.min(6, (tile.width - 8) / 2))
                x: inset
                width: parent.width - 2 * inset
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                clip: true
                KitIcon {
                    objectName: "lock"
                    visible: tile.scene.showsLock === true
                    symbol: "lock.fill"
                    pixels: 8
                    color: Gate.text.primary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Item {
                    visible: tile.scene.showsText === true
                    width: Math.min(labelText.implicitWidth, Math.max(0, parent.width - (tile.scene.showsLock ? 16 : 0)))
                    height: labelText.implicitHeight
                    anchors.verticalCenter: parent.verticalCenter
                    // The shadow: black, soft over 1.5 points, a point lower.
                    TextShadow {
                        objectName: "labelShadow"
                        x: -margin
                        y: 1 - margin
                        width: parent.width + 2 * margin
                        height: parent.height + 2 * margin
                        text: labelText.text
                        font: labelText.font
                        textWidth: parent.width
                        blur: 1.5
                        color: "black"
                    }
                    GateText {
                        id: labelText
                        objectName: "labelText"
                        width: parent.width
                        text: tile.scene.label || ""
                        textFormat: Text.PlainText
                        font: Gate.uiFont(10, 500, true)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Gate.text.primary
                    }
                }
            }
            // Across the whole top edge, cut by the tile's rounded corners:
            // the band is the top of a tile-shaped prism.
            Item {
                objectName: "changed"
                visible: tile.scene.changed === true
                width: parent.width
                height: 2
                clip: true
                // Two points of the shape's top: the token's slanted line changes its
                // colour across them by less than a pixel, so the band is the kit's own
                // rounded rectangle, its corners cut on the scene graph's grid.
                Rectangle {
                    width: parent.width
                    height: Math.max(6, tile.height)
                    radius: 3
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: Gate.prismLocations[0]; color: Gate.prismStops[0] }
                        GradientStop { position: Gate.prismLocations[1]; color: Gate.prismStops[1] }
                        GradientStop { position: Gate.prismLocations[2]; color: Gate.prismStops[2] }
                        GradientStop { position: Gate.prismLocations[3]; color: Gate.prismStops[3] }
                    }
                }
            }
            Rectangle {
                objectName: "border"
                anchors.fill: parent
                radius: 3
                color: "transparent"
                border.width: 1
                border.color: tile.scene.current || tile.scene.locked ? Gate.line.strong : Gate.line.subtle
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onPressed: mouse => strip.menuAsked(strip.scenes[tile.index], tile.index, tile.x + mouse.x, tile.y + mouse.y)
            }
        }
    }

    Rectangle {
        objectName: "stretch"
        visible: strip.stretch.visible === true
        x: strip.stretch.x || 0
        y: 6
        width: strip.stretch.width || 3
        height: strip.stretchHeight
        radius: 3
        color: Gate.voice.directorWash
        border.color: Gate.voice.director
        border.width: 1.5
        enabled: false
        Repeater {
            model: strip.stretch.handles === true ? 2 : 0
            Rectangle {
                required property int index
                objectName: "stretch-handle-" + index
                x: index === 0 ? 2.5 : parent.width - 2.5 - width
                anchors.verticalCenter: parent.verticalCenter
                width: 3
                height: strip.tall ? 18 : 10.8
                radius: 1.5
                color: Gate.voice.director
            }
        }
    }

    Repeater {
        model: strip.markItems.length
        delegate: Item {
            id: mark
            required property int index
            readonly property var value: strip.markItems[index] || ({})
            objectName: "mark-" + index
            x: (value.x || 0) - 9
            y: strip.markY - 9
            width: 18
            height: 18
            enabled: false
            FreshHalo { anchors.centerIn: parent; visible: mark.value.fresh === true }
            PinMark {
                anchors.centerIn: parent
                visible: mark.value.kind !== "editor"
                size: 10
                color: mark.value.kind === "outside" ? Gate.text.secondary : Gate.voice.director
            }
            GemMark {
                anchors.centerIn: parent
                visible: mark.value.kind === "editor"
                size: 7
            }
        }
    }

    // Where the editor works, wherever a window up the tree gives it.
    // Under the playhead, which stays on top.
    Loader {
        readonly property var editorAt: EditorPlayhead.current
        active: editorAt !== undefined && editorAt !== null
        visible: active
        sourceComponent: EditorPlayheadMark {
            value: parent.editorAt
            markHeight: strip.tileHeight
            // Reading the laid-out span ties the mark's place to the strip's layout.
            xOf: t => strip.span >= 0 ? strip.xOf(t) : 0
        }
    }
    Playhead {
        objectName: "playhead"
        visible: strip.hasPlayhead
        x: strip.playheadX - 5
        y: strip.playheadY - strip.playheadHeight / 2
        lineHeight: strip.playheadHeight
    }
}
