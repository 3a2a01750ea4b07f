import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Films

// One film in the grid: its poster with the badge and length, its name (or
// the field renaming it) and its status. The screen owns selection,
// renaming and opening; the card only draws and reports.
Item {
    id: card
    property var film: ({})
    property bool selected: false
    property real progress: -1          // passed on, not drawn
    property bool renaming: false
    property string renameText
    signal renameEdited(string text)
    signal commitRename
    readonly property bool hovered: hover.hovered

    implicitHeight: column.implicitHeight
    objectName: "card-" + (film.name || "")

    HoverHandler { id: hover }

    Column {
        id: column
        width: parent.width
        spacing: 10

        Item {
            id: poster
            objectName: "poster"
            width: parent.width
            height: width * 9 / 16

            GateShadow { blur: 14; offsetY: 14; color: Qt.rgba(0, 0, 0, 0.55); cornerRadius: 10 }

            // The picture takes the poster's rounded corners, greyed or not.
            RoundedClip {
                id: frame
                objectName: "posterClip"
                anchors.fill: parent
                radius: 10
                ClippedFill { anchors.fill: parent; color: Gate.surface.panel }

                Item {
                    id: picture
                    anchors.fill: parent
                    opacity: 0.9
                    readonly property bool grey: card.film.locked === true

                    Thumbnail {
                        id: thumb
                        objectName: "thumbnail"
                        anchors.fill: parent
                        visible: (card.film.thumbnail || "") !== "" && showsPicture
                        path: card.film.thumbnail || ""
                        art: "room"
                        greyscale: picture.grey ? 0.6 : 0
                        multiply: picture.grey ? 0.8 : 1
                    }
                    FootageArtView {
                        objectName: "art"
                        anchors.fill: parent
                        visible: !thumb.visible && (card.film.art || "") !== ""
                        art: card.film.art || "dusk"
                        greyscale: picture.grey ? 0.6 : 0
                        multiply: picture.grey ? 0.8 : 1
                    }
                    FilmMarkPoster {
                        objectName: "placeholderPoster"
                        anchors.fill: parent
                        visible: !thumb.visible && (card.film.art || "") === ""
                        seed: card.film.path || ""
                        greyscale: picture.grey ? 0.6 : 0
                        multiply: picture.grey ? 0.8 : 1
                    }
                }
                ClippedFill { anchors.fill: parent; visible: card.hovered; color: Qt.rgba(1, 1, 1, 0.04) }
            }
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: "transparent"
                border.color: Gate.line.subtle
                border.width: 1
            }

            // The badge: notes waiting, else a locked picture.
            Rectangle {
                objectName: "badge"
                x: 8
                y: 8
                visible: (card.film.waiting || "") !== "" || card.film.locked === true
                height: 20
                width: badgeRow.implicitWidth + 14
                radius: 6
                color: (card.film.waiting || "") !== "" ? Qt.rgba(Gate.voice.directorInk.r, Gate.voice.directorInk.g,
                                                                   Gate.voice.directorInk.b, 0.85)
                                                         : Qt.rgba(0, 0, 0, 0.6)
                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 5
                    readonly property bool waiting: (card.film.waiting || "") !== ""
                    PinMark { visible: badgeRow.waiting; size: 8; color: Gate.voice.director; anchors.verticalCenter: parent.verticalCenter }
                    KitIcon { visible: !badgeRow.waiting; symbol: "lock.fill"; pixels: 9; color: Gate.text.secondary; anchors.verticalCenter: parent.verticalCenter }
                    GateText {
                        objectName: "badgeText"
                        textFormat: Text.PlainText
                        text: badgeRow.waiting ? card.film.waiting : "Picture locked"
                        font: badgeRow.waiting ? Gate.font.mono : Gate.uiFont(11, 500)
                        color: badgeRow.waiting ? Gate.voice.director : Gate.text.secondary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            HUDTag {
                objectName: "duration"
                x: 8
                y: parent.height - height - 8
                visible: (card.film.duration || "") !== ""
                text: card.film.duration || ""
            }

            // The selection ring, 2 points outside the poster.
            Rectangle {
                objectName: "selectionRing"
                anchors.fill: parent
                anchors.margins: -2
                radius: 12
                color: "transparent"
                border.color: Gate.text.primary
                border.width: 2
                opacity: card.selected ? 1 : 0
                MotionBehavior on opacity { motion: "snap" }
            }
        }

        // The name on its one line, as high as it is drawn.
        Item {
            width: parent.width
            height: nameText.implicitHeight
            GateText {
                id: nameText
                objectName: "name"
                visible: !card.renaming
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: card.film.name || ""
                font: Gate.brandFont(15, 112, 700)
                color: Gate.text.primary
            }
            TextInput {
                id: field
                objectName: "renameField"
                visible: card.renaming
                width: parent.width
                text: card.renameText
                font: Gate.brandFont(15, 112, 700)
                color: Gate.text.primary
                selectByMouse: true
                onTextEdited: card.renameEdited(text)
                onAccepted: card.commitRename()
                Keys.onEscapePressed: card.commitRename()
                onVisibleChanged: if (visible) { forceActiveFocus(); selectAll() }
                GateText {
                    visible: field.text === ""
                    text: "Film name"
                    textFormat: Text.PlainText
                    font: field.font
                    color: Gate.text.disabled
                }
            }
        }

        // Gem, status, a space of at least 0 and, under the pointer, the
        // hint at the row's end, 7 apart: a long status ends 7 short of the
        // space, so 14 short of the hint and 7 short of the card's end.
        Item {
            objectName: "statusRow"
            width: parent.width
            height: Math.max(status.height, openHint.visible ? openHint.height : 0)
            GemMark {
                id: busyGem
                visible: card.film.editorBusy === true
                size: 6
                anchors.verticalCenter: parent.verticalCenter
            }
            GateText {
                id: status
                objectName: "status"
                x: busyGem.visible ? busyGem.width + 7 : 0
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - x - 7 - (openHint.visible ? openHint.width + 7 : 0))
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: card.film.status || ""
                font: Gate.font.small
                color: card.film.editorBusy ? Gate.voice.agent : Gate.text.tertiary
            }
            GateText {
                id: openHint
                objectName: "openHint"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: card.hovered
                textFormat: Text.PlainText
                text: "Open ↩"
                font: Gate.font.small
                color: Gate.text.disabled
            }
        }
    }
}
