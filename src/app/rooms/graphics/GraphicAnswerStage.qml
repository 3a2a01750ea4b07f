import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Shell
import Korvessan.Graphics

// An answer the editor made as a motion graphic: the cut's picture with the
// graphic in it, the card quoting the note with Accept, Words and Not quite,
// and the transport. The words popover rises from the Words button over the
// picture.
Rectangle {
    id: stage
    objectName: "graphicAnswerStage"
    required property var view
    color: Gate.surface.canvas
    readonly property GraphicStageView model: GraphicStageView { film: stage.view.film }

    Item {
        id: area
        objectName: "pictureArea"
        width: parent.width
        height: parent.height - card.height - transport.height
        readonly property var fitted: {
            stage.model.aspect
            return stage.model.fit(width, height)
        }

        // Cut to corners of 2, the player's frames too.
        RoundedClip {
            id: picture
            objectName: "picture"
            x: area.fitted.x
            y: area.fitted.y
            width: area.fitted.width
            height: area.fitted.height
            radius: 2
            PictureView {
                anchors.fill: parent
                player: stage.model.isPreview ? null : stage.view.player
                still: stage.model.isPreview ? stage.view.stage.still : ""
                aspect: stage.model.aspect
            }
            GraphicPreview {
                anchors.fill: parent
                word: stage.model.previewWord
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onClicked: (mouse) => {
                    menu.entries = stage.view.pictureMenu()
                    menu.popup()
                }
            }
            NativeMenuItems {
                id: menu
                onChosen: (id, child) => stage.view.chooseMenu(id, child)
            }
            HUDTag {
                objectName: "graphicHud"
                x: 12
                y: parent.height - height - 12
                text: stage.model.hudText
            }
            Item {
                objectName: "preparingBadge"
                visible: stage.model.preparing
                anchors.centerIn: parent
                width: badgeRow.implicitWidth + 24
                height: badgeRow.implicitHeight + 24
                GlassBackground { anchors.fill: parent; radius: 10 }
                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 8
                    GateSpinner { anchors.verticalCenter: parent.verticalCenter }
                    GateText {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Preparing picture"
                        font: Gate.font.small
                        color: Gate.text.primary
                    }
                }
            }
        }
    }

    Item {
        id: card
        objectName: "graphicAnswerCard"
        y: area.height
        z: 1
        width: parent.width
        height: Math.max(quote.height, buttons.height) + 10
        RunsText {
            id: quote
            objectName: "graphicQuote"
            x: 24
            y: 4 + (card.height - 10 - height) / 2
            width: Math.max(0, card.width - 48 - buttons.width - 12)
            lineSpacing: 3
            lineCap: 2
            font: Gate.uiFont(13, Font.Normal)
            runs: [{ "text": stage.model.quoteLead, "color": Gate.text.primary, "font": Gate.uiFont(13, Font.Medium) },
                   { "text": stage.model.quoteRest, "color": Gate.text.secondary }]
        }
        Row {
            id: buttons
            x: card.width - 24 - width
            y: 4 + (card.height - 10 - height) / 2
            spacing: 12
            Row {
                objectName: "acceptedLabel"
                visible: stage.model.accepted
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "checkmark"
                    pixels: 12
                    font.weight: Font.Medium
                    color: Gate.state.approve
                }
                GateText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Accepted"
                    textFormat: Text.PlainText
                    font: Gate.uiFont(12.5, Font.Medium)
                    color: Gate.state.approve
                }
            }
            GateButton {
                objectName: "acceptButton"
                visible: !stage.model.accepted
                readonly property string help: "Accept (Y)"
                icon: "checkmark"
                text: "Accept"
                enabled: !stage.model.pictureLocked
                onClicked: stage.model.accept()
            }
            GateButton {
                id: wordsButton
                objectName: "wordsButton"
                readonly property string help: stage.model.wordsHelp
                icon: "character.cursor.ibeam"
                text: "Words"
                enabled: stage.model.hasWords && !stage.model.rendering
                onClicked: stage.model.toggleWords()
                // The popover fades in and out with the card's settle; asked
                // for again on its way out, it is a new one, its keys in its
                // first field at the end of the words.
                MotionPresence {
                    objectName: "wordsPopoverPresence"
                    shown: stage.model.open
                    motion: "settle"
                    afresh: true
                    width: item ? item.implicitWidth : 0
                    height: item ? item.implicitHeight : 0
                    x: wordsButton.width - width
                    y: wordsButton.height - height - 34
                    sourceComponent: WordsPopover { words: stage.model; focus: true }
                    onItemChanged: if (item && shown) item.forceActiveFocus()
                }
            }
            GateButton {
                objectName: "notQuiteButton"
                readonly property string help: "Reply (Ctrl+R)"
                kind: "ghost"
                text: "Not quite"
                enabled: !stage.model.pictureLocked
                onClicked: stage.model.reply()
            }
        }
    }

    FilmTransport {
        id: transport
        y: area.height + card.height
        width: parent.width
        view: stage.view
        marks: stage.model.answerMarks
        showsMarkButton: false
        tall: false
        showsWatch: false
    }
}
