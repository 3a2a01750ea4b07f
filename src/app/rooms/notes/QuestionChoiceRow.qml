import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// One choice of an editor's question: its take or the split picture for
// both, the label and detail, and a play button for the take.
Rectangle {
    id: row
    objectName: "questionChoice"
    property var choice: ({})
    readonly property bool on: choice.on || false
    readonly property bool selected: on
    signal picked
    signal play

    // As tall as its tallest part, the picture or the words, and 8 above
    // and below.
    implicitHeight: Math.max(15, picture.visible || split.visible ? 36 : 0, words.implicitHeight) + 16
    radius: 8
    color: Gate.surface.raised
    border.color: on ? Gate.text.primary : Gate.line.subtle
    border.width: on ? 1.5 : 1
    Accessible.role: Accessible.RadioButton
    Accessible.name: choice.label || ""
    Accessible.checked: on
    Accessible.onPressAction: row.picked()
    // Tab stops on a choice; Space or Return picks it.
    readonly property bool tabStop: true
    Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) row.picked(); }
    Keys.onReturnPressed: row.picked()
    Keys.onEnterPressed: row.picked()
    FocusRing {}

    MouseArea {
        anchors.fill: parent
        onClicked: row.picked()
    }
    Row {
        x: 10
        y: 8
        width: row.width - 20
        height: row.height - 16
        spacing: 10
        RadioDot {
            anchors.verticalCenter: parent.verticalCenter
            on: row.on
        }
        TakeThumb {
            id: picture
            objectName: "choiceTake"
            visible: row.choice.hasTake || false
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            height: 36
            scene: row.choice.scene || 2
            thumbnailPath: row.choice.thumbnail || ""
            Accessible.name: row.choice.takeCode || ""
            MouseArea {
                anchors.fill: parent
                onClicked: row.play()
            }
        }
        Rectangle {
            id: split
            objectName: "choiceSplit"
            visible: !row.choice.hasTake && (row.choice.both || false)
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            height: 36
            radius: 4
            color: Gate.surface.sunken
            KitIcon {
                objectName: "choiceSplitIcon"
                anchors.centerIn: parent
                symbol: "rectangle.split.2x1"
                pixels: 13
                font.weight: Font.Medium
                color: Gate.text.tertiary
            }
        }
        Column {
            id: words
            anchors.verticalCenter: parent.verticalCenter
            // What the flexible space after them leaves, the row's 10 on both of its sides.
            width: row.width - 20 - 25 - ((row.choice.hasTake || row.choice.both) ? 74 : 0) - 10
                   - (playButton.visible ? 24 : 0)
            GateText {
                objectName: "choiceLabel"
                width: parent.width
                text: row.choice.label || ""
                wrapMode: Text.Wrap
                font: Gate.uiFont(12.5, 500)
                color: Gate.text.primary
                lineHeight: 18.125
            }
            GateText {
                visible: (row.choice.detail || "") !== ""
                width: parent.width
                text: row.choice.detail || ""
                wrapMode: Text.Wrap
                font: Gate.font.caption
                color: Gate.text.tertiary
                lineHeight: 15.95
            }
        }
    }
    // After the flexible space, at the row's end.
    Item {
        id: playButton
        visible: row.choice.hasTake || false
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        objectName: "choicePlay"
        readonly property string help: "Play this take"
        // A button of its own after its row in the order Tab walks.
        readonly property bool tabStop: true
        readonly property real radius: 4
        Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) row.play(); }
        Keys.onReturnPressed: row.play()
        Keys.onEnterPressed: row.play()
        FocusRing {}
        Accessible.role: Accessible.Button
        Accessible.name: "Play " + (row.choice.label || "")
        KitIcon {
            anchors.centerIn: parent
            symbol: "play.fill"
            pixels: 9
            color: Gate.text.tertiary
        }
        MouseArea {
            anchors.fill: parent
            onClicked: row.play()
        }
    }
}
