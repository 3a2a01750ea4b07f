import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Runs

// What the editor is doing right now, step by step: the job, the program
// line, the latest steps with their ages, the spend, and the controls.
Item {
    id: popover
    objectName: "editorActivityPopover"
    required property var film
    // Seconds since 1970 for still renderings; undefined for the running clock.
    property var now: undefined
    width: 320
    height: column.implicitHeight
    implicitWidth: 320
    implicitHeight: column.implicitHeight
    Accessible.role: Accessible.Grouping
    Accessible.name: "Editor"
    // Under the popover's rounded clip, its ground takes the corners' curve;
    // on the pill's card, which clips nothing, the ground's own corners are
    // as round.
    ClippedFill { anchors.fill: parent; radius: 12; color: Gate.surface.panel }

    EditorActivityModel {
        id: activity
        film: popover.film
        now: popover.now
    }

    Column {
        id: column
        width: parent.width
        spacing: 0

        // Head: the job and the program line.
        Item {
            width: parent.width
            height: head.implicitHeight + 14 + 12
            Column {
                id: head
                x: 16
                y: 14
                width: parent.width - 32
                spacing: 4
                Item {
                    width: parent.width
                    height: Math.max(titleText.height, pausedChip.visible ? pausedChip.height : 0)
                    GemMark {
                        id: gem
                        anchors.verticalCenter: parent.verticalCenter
                        size: 8
                        solid: false
                        color: activity.paused ? Gate.text.disabled : "transparent"
                    }
                    // Web-style lines of 1.26 times the size.
                    GateText {
                        id: titleText
                        objectName: "activityTitle"
                        x: gem.width + 9
                        anchors.verticalCenter: parent.verticalCenter
                        // The gap of at least 8 after it, the row's 9 on either side.
                        width: Math.min(implicitWidth, parent.width - x - 9 - 8 - (pausedChip.visible ? pausedChip.width + 9 : 0))
                        text: activity.title
                        elide: Text.ElideRight
                        font: Gate.uiFont(13, 600)
                        color: Gate.text.primary
                        leading: 13 * 0.26
                    }
                    Chip {
                        id: pausedChip
                        objectName: "pausedChip"
                        visible: activity.paused
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Paused"
                        style: "plain"
                        icon: "pause.fill"
                        mono: true
                    }
                }
                GateText {
                    objectName: "programLine"
                    x: 19
                    width: parent.width - 19
                    text: activity.programLine
                    elide: Text.ElideRight
                    font: Gate.uiFont(11.5, 400)
                    color: Gate.text.tertiary
                    leading: 11.5 * 0.26
                }
            }
        }

        // The steps.
        Item {
            objectName: "activityList"
            width: parent.width
            height: list.implicitHeight + 12
            Accessible.role: Accessible.List
            Accessible.name: "What the editor did"
            SystemHairline { anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top }
            Column {
                id: list
                x: 8
                y: 6
                width: parent.width - 16
                GateText {
                    objectName: "activityEmpty"
                    visible: activity.rows.length === 0
                    width: parent.width
                    height: visible ? 30 : 0
                    leftPadding: 8
                    rightPadding: 8
                    verticalAlignment: Text.AlignVCenter
                    text: activity.emptyText
                    textFormat: Text.PlainText
                    font: Gate.uiFont(12.5, 400)
                    color: Gate.text.tertiary
                }
                Flickable {
                    objectName: "activityRows"
                    visible: activity.rows.length > 0
                    width: parent.width
                    height: visible ? (activity.showsAll ? Math.min(300, rowsColumn.implicitHeight) : rowsColumn.implicitHeight) : 0
                    contentHeight: rowsColumn.implicitHeight
                    interactive: activity.showsAll
                    clip: activity.showsAll
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: KitScrollIndicator { visible: activity.showsAll && size < 1 }
                    Column {
                        id: rowsColumn
                        width: parent.width
                        Repeater {
                            model: activity.rows
                            ActivityRow { width: rowsColumn.width }
                        }
                    }
                }
                GateText {
                    objectName: "stuckHint"
                    visible: activity.stuckHint !== ""
                    width: parent.width
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 6 + above
                    bottomPadding: 2 + below
                    text: activity.stuckHint
                    wrapMode: Text.Wrap
                    font: Gate.uiFont(11.5, 400)
                    color: Gate.text.tertiary
                    lineHeight: 16.675
                }
                Item {
                    visible: activity.offersShowAll
                    width: parent.width
                    height: visible ? showAllButton.height + 2 : 0
                    GateButton {
                        id: showAllButton
                        objectName: "showAll"
                        x: 2
                        y: 2
                        kind: "ghost"
                        size: "small"
                        text: "Show all"
                        onClicked: activity.showAll()
                    }
                }
            }
        }

        // What it spent and the controls.
        Item {
            width: parent.width
            height: controls.implicitHeight + 10 + 12
            SystemHairline { anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top }
            Column {
                id: controls
                x: 16
                y: 10
                width: parent.width - 32
                spacing: 4
                Item {
                    objectName: "spendLine"
                    visible: activity.spend !== ""
                    width: parent.width
                    height: visible ? 22 : 0
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Spent so far " + activity.spend
                    GateText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Spent so far"
                        textFormat: Text.PlainText
                        font: Gate.uiFont(12.5, 400)
                        color: Gate.text.tertiary
                    }
                    GateText {
                        objectName: "spendAmount"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: activity.spend
                        textFormat: Text.PlainText
                        font: Gate.uiFont(12, 400, true)
                        color: Gate.text.primary
                    }
                }
                Item {
                    width: parent.width
                    height: buttons.height + 8
                    Row {
                        id: buttons
                        anchors.right: parent.right
                        y: 8
                        spacing: 6
                        GateButton {
                            objectName: activity.paused ? "resumeEditor" : "pauseEditor"
                            kind: "normal"
                            size: "regular"
                            text: activity.paused ? "Resume" : "Pause"
                            icon: activity.paused ? "play.fill" : "pause.fill"
                            onClicked: activity.setPaused(!activity.paused)
                        }
                        GateButton {
                            objectName: "stopEditor"
                            kind: "ghostDanger"
                            size: "regular"
                            text: "Stop"
                            icon: "stop.fill"
                            onClicked: activity.stop()
                        }
                    }
                }
            }
        }

        // The way into the editor settings.
        Item {
            width: parent.width
            height: settingsButton.height + 16
            SystemHairline { anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top }
            GateButton {
                id: settingsButton
                objectName: "editorSettings"
                x: 10
                y: 8
                kind: "ghost"
                size: "small"
                text: "Editor settings…"
                icon: "gearshape"
                onClicked: activity.openSettings()
            }
        }
    }

    component ActivityRow: Item {
        id: row
        required property var modelData
        objectName: "activityRow-" + modelData.id
        height: 30
        Accessible.role: Accessible.StaticText
        Accessible.name: modelData.label

        Rectangle {
            anchors.fill: parent
            visible: row.modelData.now
            radius: 7
            color: Gate.surface.panel
        }
        ShimmerBorder {
            objectName: "nowBorder"
            anchors.fill: parent
            radius: 7
            visible: row.modelData.now
        }
        Row {
            x: row.modelData.now ? 7 : 8
            width: parent.width - 2 * x
            height: parent.height
            spacing: 8
            Item {
                width: 52
                height: parent.height
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Item {
                        visible: row.modelData.now
                        width: 11
                        height: 11
                        anchors.verticalCenter: parent.verticalCenter
                        GateSpinner {
                            objectName: "rowSpinner"
                            anchors.centerIn: parent
                            scale: 0.75
                        }
                    }
                    GateText {
                        objectName: "rowAge"
                        visible: !row.modelData.now || row.modelData.ago !== "now"
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.ago
                        textFormat: Text.PlainText
                        font: Gate.uiFont(11, 400, true)
                        color: Gate.text.disabled
                    }
                }
            }
            // One line: what runs past the row's padding ends in an ellipsis,
            // in whichever of its parts reaches the edge.
            Item {
                id: sentence
                objectName: "activitySentence"
                // The row's 8 before the gap that ends it.
                width: parent.width - 52 - 8 - 8
                height: parent.height
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    GateText {
                        id: verb
                        objectName: "rowVerb"
                        width: Math.min(implicitWidth, sentence.width)
                        text: row.modelData.verb
                        rightPadding: 3.5
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Gate.uiFont(12.5, 500)
                        color: Gate.text.primary
                    }
                    GateText {
                        id: objectText
                        objectName: "rowObject"
                        anchors.baseline: verb.baseline
                        width: Math.min(implicitWidth, sentence.width - verb.width)
                        visible: width > 0
                        text: row.modelData.object
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: row.modelData.mono ? Gate.uiFont(11.5, 400, true) : Gate.uiFont(12.5, 400)
                        color: Gate.text.secondary
                    }
                    GateText {
                        objectName: "rowExtras"
                        visible: row.modelData.extras !== "" && width > 0
                        anchors.baseline: verb.baseline
                        width: Math.min(implicitWidth, sentence.width - verb.width - objectText.width)
                        text: " · " + row.modelData.extras
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Gate.uiFont(12.5, 400)
                        color: Gate.text.secondary
                    }
                }
            }
        }
    }
}
