import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The editor's plan for each note of the turnover, in a card with a prism
// edge; a clash between two notes sits under its line. While the card is
// taller than the area its bottom 28 points fade out.
Item {
    id: body
    objectName: "readBackBody"
    required property var readBack
    signal leave
    property bool arrived: false
    readonly property bool overflows: height < card.height
    // The lines show at once in a preview or with the desktop's own reduce-motion setting on.
    readonly property bool still: readBack.preview || (Gate.motionSetting, Gate.desktopReducesMotion())

    Accessible.role: Accessible.Grouping
    Accessible.name: readBack.label
    Component.onCompleted: arrived = true


    KitScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: card.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Item {
            id: card
            width: scroller.width
            height: panel.height + 28
            PrismFill {
                id: panel
                objectName: "readBackCard"
                x: 12
                y: 14
                width: card.width - 24
                height: stack.implicitHeight + 28
                radius: 10
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 1
                    radius: 9
                    color: Gate.surface.panel
                }
                Column {
                    id: stack
                    x: 14
                    y: 14
                    width: panel.width - 28
                    spacing: 12
                    Row {
                        width: parent.width
                        height: 18.125
                        spacing: 8
                        GemMark {
                            id: headGem
                            anchors.verticalCenter: parent.verticalCenter
                            size: 8
                        }
                        GateText {
                            id: heading
                            objectName: "readBackHeading"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Here’s what I’ll do"
                            textFormat: Text.PlainText
                            font: Gate.uiFont(12.5, 500)
                            color: Gate.text.primary
                        }
                        // The flexible space, the row's 8 standing on both of its sides.
                        Item {
                            width: Math.max(0, parent.width - headGem.width - heading.width - latitudeText.width - 3 * 8)
                            height: 1
                        }
                        GateText {
                            id: latitudeText
                            objectName: "readBackLatitude"
                            anchors.verticalCenter: parent.verticalCenter
                            text: body.readBack.latitude
                            textFormat: Text.PlainText
                            maximumLineCount: 1
                            font: Gate.uiFont(12.5, 400)
                            color: Gate.text.disabled
                        }
                    }
                    Repeater {
                        // Known by their notes, the lines live on as the
                        // read-back changes, so a correction opening moves.
                        model: KeyedRows { source: body.readBack.rows }
                        delegate: Column {
                            id: group
                            required property var row
                            readonly property var modelData: row
                            required property int index
                            width: stack.width
                            spacing: 6
                            opacity: body.arrived ? 1 : 0
                            Behavior on opacity {
                                enabled: !body.still
                                SequentialAnimation {
                                    PauseAnimation { duration: 40 * group.index }
                                    NumberAnimation {
                                        property var motion: (Gate.motionSetting, Gate.animation("settle"))
                                        duration: motion.duration
                                        easing.type: Easing.Bezier
                                        easing.bezierCurve: motion.curve
                                    }
                                }
                            }
                            ReadBackLineView {
                                width: parent.width
                                row: group.modelData
                                readBack: body.readBack
                                readOnly: body.readBack.settled
                                onLeave: body.leave()
                            }
                            ConflictCallout {
                                visible: !!group.modelData.conflict
                                width: parent.width
                                noteID: group.modelData.id
                                words: group.modelData.conflict || ({})
                                readOnly: body.readBack.settled
                                onFlip: body.readBack.flip(group.modelData.id)
                            }
                        }
                    }
                }
            }
        }
    }
    // The fade along the bottom while the card overflows.
    Rectangle {
        objectName: "readBackFade"
        visible: body.overflows
        anchors.bottom: parent.bottom
        width: parent.width
        height: 28
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Gate.surface.ground }
        }
    }
}
