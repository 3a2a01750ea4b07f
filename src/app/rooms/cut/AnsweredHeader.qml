import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// The head of the answered section: the cut and its count line; a fold
// button once nothing is left to look at, and "Lock scenes" while scenes
// can be locked.
Item {
    id: header
    objectName: "answeredHeader"
    required property SheetAnswersModel answers
    implicitHeight: 34
    implicitWidth: 380

    Item {
        id: rowArea
        objectName: "answeredHeaderRow"
        x: 0
        width: parent.width - (lock.visible ? lock.width + 10 : 0)
        height: parent.height
        readonly property string help: header.answers.foldHelp
        Accessible.role: header.answers.allDone ? Accessible.Button : Accessible.Heading
        Accessible.name: header.answers.spoken
        Accessible.onPressAction: if (header.answers.allDone) header.answers.toggleShowAll()
        // A button once nothing is left to look at: Tab stops on it, Space or
        // Return folds or shows the answers.
        readonly property bool tabStop: header.answers.allDone
        Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat && header.answers.allDone) header.answers.toggleShowAll(); }
        Keys.onReturnPressed: if (header.answers.allDone) header.answers.toggleShowAll()
        Keys.onEnterPressed: if (header.answers.allDone) header.answers.toggleShowAll()
        onTabStopChanged: if (!tabStop && activeFocus) header.forceActiveFocus()
        FocusRing { radius: 8 }
        Row {
            id: line
            x: 16
            width: parent.width - 32
            height: parent.height
            spacing: 8
            GemMark {
                id: gem
                anchors.verticalCenter: parent.verticalCenter
                size: 6
            }
            GateText {
                objectName: "answeredTitle"
                anchors.verticalCenter: parent.verticalCenter
                // A long cut name gives way to the count and the chevron, the
                // space between them with the row's 8 on either side.
                width: Math.max(0, Math.min(implicitWidth, line.width - gem.width - count.implicitWidth - 16 - 8
                                            - (chevron.visible ? chevron.width + 8 : 0)))
                elide: Text.ElideRight
                text: header.answers.title
                textFormat: Text.PlainText
                font: Gate.uiFont(11.5, Font.DemiBold)
                color: Gate.text.secondary
            }
            GateText {
                id: count
                objectName: "answeredCount"
                anchors.verticalCenter: parent.verticalCenter
                text: header.answers.countLine
                textFormat: Text.PlainText
                font: Gate.font.small
                color: Gate.text.tertiary
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
        KitIcon {
            id: chevron
            objectName: "answeredChevron"
            visible: header.answers.allDone
            symbol: header.answers.chevron === "" ? "chevron.down" : header.answers.chevron
            pixels: 9
            font.weight: Font.DemiBold
            color: Gate.text.disabled
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
        }
        MouseArea {
            anchors.fill: parent
            enabled: header.answers.allDone
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: header.answers.toggleShowAll()
        }
    }
    GateButton {
        id: lock
        objectName: "lockScenesButton"
        visible: header.answers.offersLock
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        kind: "ghost"
        size: "small"
        icon: "lock"
        text: "Lock scenes"
        readonly property string help: "Lock the scenes that are right, so the editor won’t recut them"
        onClicked: header.answers.lockScenes()
    }
    HairlineBorder {
        anchors.fill: parent
        bottomEdge: true
    }
}
