import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit

// The picture of the rooms that play the cut, fitted into its area with a
// line around it, the frame shape in its corner and a badge while playback
// is prepared; the picture menu on a right-click; the transport beneath.
// `overlay` is the room's drawing, laid over the picture at its size.
Rectangle {
    id: stage
    objectName: "filmStage"
    required property var view
    property bool showsMarkButton: true
    property bool tallStrip: false
    property bool showsWatch: true
    property var marks: undefined          // none: the film's note marks
    property Component overlay: null
    color: Gate.surface.canvas

    readonly property var state_: view.stage

    Item {
        id: area
        objectName: "pictureArea"
        width: parent.width
        height: parent.height - transport.height
        readonly property var fitted: stage.view.fit(width, height)

        Item {
            id: picture
            objectName: "picture"
            x: area.fitted.x
            y: area.fitted.y
            width: area.fitted.width
            height: area.fitted.height

            PictureView {
                anchors.fill: parent
                player: stage.view.player
                still: stage.state_.still
                aspect: stage.state_.aspect
            }
            Loader {
                anchors.fill: parent
                sourceComponent: stage.overlay
            }
            // Just outside the picture's edge.
            Rectangle {
                objectName: "pictureLine"
                x: -1
                y: -1
                width: parent.width + 2
                height: parent.height + 2
                color: "transparent"
                border.width: 1
                border.color: Gate.line.strong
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
            ShapeTag {
                objectName: "shapeTag"
                visible: stage.state_.hasShape
                x: 12
                y: parent.height - height - 12
                frameWidth: stage.state_.frameWidth
                frameHeight: stage.state_.frameHeight
                readonly property string help: stage.state_.shapeHelp
            }
            Item {
                objectName: "preparingBadge"
                visible: stage.state_.isPreparing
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

    FilmTransport {
        id: transport
        y: area.height
        width: parent.width
        view: stage.view
        marks: stage.marks
        showsMarkButton: stage.showsMarkButton
        tall: stage.tallStrip
        showsWatch: stage.showsWatch
    }
}
