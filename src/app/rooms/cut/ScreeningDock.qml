import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit

// The screening's dock: play, the running time, the scene strip with its
// pin targets, the mark count, the volume with its popover and full screen,
// on glass, 960 × 54.
Item {
    id: dock
    objectName: "screeningDock"
    required property var screening
    required property var texts
    // The film window's view, for a scene's right-click menu.
    required property var view
    width: 960
    height: 54

    GlassBackground {
        anchors.fill: parent
        radius: 16
    }
    HoverHandler {
        onHoveredChanged: dock.screening.dockHovered = hovered
    }

    Row {
        id: row
        x: 11
        y: 7
        width: parent.width - 11 - 15
        height: parent.height - 7 - 3
        spacing: 10

        Item {
            id: play
            objectName: "screeningPlay"
            width: 28
            height: 28
            anchors.verticalCenter: parent.verticalCenter
            readonly property string help: dock.texts.playHelp || ""
            Accessible.role: Accessible.Button
            Accessible.name: dock.texts.playLabel || ""
            // Still a button while the picture is prepared: the spinner is
            // only its look.
            GateButton {
                objectName: "screeningPlayButton"
                anchors.centerIn: parent
                kind: "ghost"
                size: "regular"
                iconOnly: true
                icon: dock.screening.preparing ? "" : dock.texts.playIcon || "play.fill"
                iconPixels: 16
                onClicked: dock.screening.togglePlayback()
                GateSpinner {
                    objectName: "screeningPlaySpinner"
                    anchors.centerIn: parent
                    visible: dock.screening.preparing
                }
            }
        }

        Row {
            id: running
            objectName: "runningTime"
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: dock.texts.runningLabel || ""
            GateText {
                objectName: "runningPosition"
                textFormat: Text.PlainText
                text: dock.texts.position || ""
                font: Gate.font.timecode
                color: Gate.text.primary
                Accessible.ignored: true
            }
            GateText {
                objectName: "runningTotal"
                textFormat: Text.PlainText
                text: dock.texts.total || ""
                font: Gate.font.timecode
                color: Gate.text.disabled
                Accessible.ignored: true
            }
        }

        Item {
            id: stripArea
            width: Math.max(40, row.width - play.width - running.width - count.width - volume.width
                            - full.width - row.spacing * 5)
            height: strip.height
            anchors.verticalCenter: parent.verticalCenter
            SceneStrip {
                id: strip
                objectName: "screeningStrip"
                width: parent.width
                scenes: dock.screening.stripScenes
                duration: isNaN(dock.screening.total) ? 0 : dock.screening.total
                playhead: dock.screening.position
                marks: dock.screening.stripMarks
                tall: false
                showsNames: true
                rangeEditable: true
                drawsOnDrag: false
                onSeekAsked: (time) => dock.screening.seek(time)
                onMenuAsked: (scene, index, x, y) => {
                    sceneMenu.entries = dock.view.sceneMenu(scene.id)
                    sceneMenu.popup(x, y)
                }
                Accessible.name: "Scene strip"
                Accessible.description: dock.texts.stripValue || ""
                NativeMenuItems {
                    id: sceneMenu
                    onChosen: (id, child) => dock.view.chooseMenu(id, child)
                }
            }
            // Clickable targets over the strip's own marks.
            Repeater {
                model: dock.screening.stripMarks
                delegate: MouseArea {
                    required property var modelData
                    objectName: "screeningPin"
                    readonly property string help: modelData.help
                    x: dock.screening.pinX(modelData.time, stripArea.width) - 6
                    y: 39 - 6
                    width: 12
                    height: 12
                    hoverEnabled: true
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.label
                    onClicked: dock.screening.seek(modelData.time)
                }
            }
        }

        Item {
            id: count
            objectName: "markCount"
            anchors.verticalCenter: parent.verticalCenter
            width: countRow.implicitWidth + 14
            height: 20
            readonly property bool any: dock.screening.markCount > 0
            Accessible.role: Accessible.StaticText
            Accessible.name: dock.texts.markCount || ""
            Rectangle {
                anchors.fill: parent
                radius: 6
                visible: count.any
                color: Gate.voice.directorWash
            }
            Row {
                id: countRow
                x: 7
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5
                PinMark {
                    anchors.verticalCenter: parent.verticalCenter
                    opacity: count.any ? 1 : 0
                    width: count.any ? 8 : 0
                    size: 8
                    color: Gate.voice.director
                }
                GateText {
                    objectName: "markCountText"
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    text: dock.texts.markCount || ""
                    font: count.any ? Gate.font.mono : Gate.uiFont(11, Font.Medium)
                    color: count.any ? Gate.voice.director : Gate.text.tertiary
                    Accessible.ignored: true
                }
            }
        }

        GateButton {
            id: volume
            objectName: "screeningVolume"
            anchors.verticalCenter: parent.verticalCenter
            readonly property string help: "Volume"
            kind: "ghost"
            size: "regular"
            iconOnly: true
            icon: dock.texts.volumeIcon || "speaker.wave.2"
            Accessible.name: "Volume"
            onClicked: dock.screening.showsVolume = !dock.screening.showsVolume
            KitPopover {
                objectName: "volumePopover"
                presented: dock.screening.showsVolume
                edge: "top"
                anchorToggles: true
                onDismissed: dock.screening.showsVolume = false
                Row {
                    padding: 12
                    spacing: 10
                    GateButton {
                        objectName: "screeningMute"
                        anchors.verticalCenter: parent.verticalCenter
                        readonly property string help: dock.texts.muteHelp || ""
                        kind: "ghost"
                        size: "small"
                        iconOnly: true
                        icon: dock.texts.muteIcon || "speaker.wave.2"
                        onClicked: dock.screening.toggleMute()
                    }
                    // The small slider in the house's tones: a 4-point track,
                    // its steel fill and a 16-point knob.
                    Slider {
                        id: volumeSlider
                        objectName: "screeningVolumeSlider"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 140
                        implicitHeight: 18
                        padding: 0
                        from: 0
                        to: 1
                        value: dock.screening.volume
                        Accessible.name: "Volume"
                        onMoved: dock.screening.setVolumeFromSlider(value)
                        background: Item {
                            x: volumeSlider.leftPadding
                            y: volumeSlider.topPadding + (volumeSlider.availableHeight - height) / 2
                            width: volumeSlider.availableWidth
                            height: 4
                            Rectangle {
                                objectName: "volumeTrack"
                                anchors.fill: parent
                                radius: 2
                                color: Gate.surface.hover
                            }
                            Rectangle {
                                objectName: "volumeFill"
                                width: volumeSlider.visualPosition * parent.width
                                height: parent.height
                                radius: 2
                                color: Gate.steel[8]
                            }
                        }
                        handle: Rectangle {
                            objectName: "volumeKnob"
                            x: volumeSlider.leftPadding + volumeSlider.visualPosition * (volumeSlider.availableWidth - width)
                            y: volumeSlider.topPadding + (volumeSlider.availableHeight - height) / 2
                            width: 16
                            height: 16
                            radius: 8
                            color: Gate.steel[9]
                            GateShadow { blur: 1.5; offsetY: 1; color: Qt.rgba(0, 0, 0, 0.7); cornerRadius: 8 }
                        }
                    }
                }
            }
        }

        GateButton {
            id: full
            objectName: "screeningFullScreen"
            anchors.verticalCenter: parent.verticalCenter
            readonly property string help: dock.texts.fullScreenHelp || ""
            kind: "ghost"
            size: "regular"
            iconOnly: true
            icon: dock.texts.fullScreenIcon || "arrow.up.left.and.arrow.down.right"
            Accessible.name: dock.texts.fullScreenLabel || ""
            onClicked: dock.screening.toggleFullScreen()
        }
    }
}
