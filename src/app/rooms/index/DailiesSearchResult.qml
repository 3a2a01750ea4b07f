import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Index

// One search hit: the shot's picture with the take's label, marks and the
// shot's stretch, the matched text with its matching words picked out, and
// why it matched. A click opens the take at the hit's moment.
Item {
    id: result
    objectName: "searchResult-" + card.shotID
    required property var card
    property var film: null
    signal open
    // A secondary click asks for the take menu, at the pointer (`at`, in the card).
    signal menuAsked(point at)
    implicitHeight: column.implicitHeight
    readonly property string help: card.tooltip
    Accessible.role: Accessible.Button
    Accessible.name: card.accessibleName

    Column {
        id: column
        width: parent.width
        spacing: 8
        Item {
            id: picture
            width: parent.width
            height: width * 9 / 16
            Rectangle {
                objectName: "circleRing"
                visible: result.card.circled
                // The first 1.5 points outside the picture, as on a take's card.
                anchors.fill: parent
                anchors.margins: -1.5
                radius: 8.5
                color: "transparent"
                border.width: 1.5
                border.color: Gate.voice.director
            }
            Rectangle {
                anchors.fill: parent
                radius: 7
                color: Gate.surface.sunken
                ShotKeyframe {
                    objectName: "keyframe"
                    anchors.fill: parent
                    cornerRadius: 7
                    keyframe: result.card.keyframe
                    art: result.card.art
                    ClearOfGrain.clear: true
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 7
                color: "transparent"
                border.width: 1
                border.color: Gate.line.subtle
            }
            GemMark {
                objectName: "suggestionMark"
                visible: result.card.suggested
                size: 8
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 7
            }
            DailiesDurationTag {
                objectName: "durationTag"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 6
                text: result.card.tag
            }
            Item {
                width: 56
                height: 36
                HandCircle {
                    objectName: "handCircle"
                    visible: result.card.circled
                    anchors.fill: parent
                    strokeColor: Gate.voice.director
                    lineWidth: 1.8
                }
                // The label's shadow: black, soft over 1.5 points, a point lower.
                TextShadow {
                    objectName: "takeLabelShadow"
                    x: takeLabel.x - margin
                    y: takeLabel.y + (takeLabel.height - takeLabel.contentHeight) / 2 + 1 - margin
                    width: takeLabel.width + 2 * margin
                    height: takeLabel.contentHeight + 2 * margin
                    text: takeLabel.text
                    font: takeLabel.font
                    textWidth: takeLabel.width
                    alignment: Qt.AlignHCenter
                    blur: 1.5
                    color: "black"
                }
                GateText {
                    id: takeLabel
                    objectName: "takeLabel"
                    x: 6
                    y: 5
                    width: 44
                    height: 26
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textFormat: Text.PlainText
                    text: result.card.label
                    font: Gate.uiFont(11.5, 600, true)
                    color: Gate.text.primary
                }
            }
        }
        // Plain runs side by side, never markup: the text is the footage's.
        // One line: the run that reaches the card's edge ends in an ellipsis
        // there, and the runs after it are not drawn.
        Item {
            id: matched
            objectName: "matchedText"
            width: parent.width
            height: runs.implicitHeight
            // Cut across at the card's edge, not under the line: the words'
            // descenders reach below their 15-point line.
            Item {
                objectName: "matchedClip"
                width: parent.width
                height: parent.height + 4
                clip: true
                Row {
                    id: runs
                    Repeater {
                        model: result.card.runs
                        delegate: GateText {
                            required property var modelData
                            visible: x < matched.width
                            width: Math.min(implicitWidth, Math.max(0, matched.width - x))
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                            text: modelData.text
                            font: Gate.uiFont(12.5, modelData.matched ? 500 : 400)
                            color: modelData.matched ? Gate.text.primary : Gate.text.tertiary
                        }
                    }
                }
            }
        }
        GateText {
            objectName: "why"
            topPadding: -4
            textFormat: Text.PlainText
            text: result.card.why
            font: Gate.uiFont(11, 400)
            color: Gate.text.disabled
        }
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => mouse.button === Qt.RightButton ? result.menuAsked(Qt.point(mouse.x, mouse.y)) : result.open()
    }
}
