import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Dailies

// The open take's words: a row per line with its time, the current line
// drawn on and kept a third of the way down as the take plays, a click on a
// line to go there, the flub on its line; and, with no words, what the
// transcription is doing.
Item {
    id: pane
    objectName: "dailiesTranscript"
    required property DailiesTakeViewerModel viewer
    readonly property var lines: viewer.lines
    readonly property int current: viewer.currentLine

    // Follows the current line when it moves to another one, never on the first showing.
    property int followed: -2
    onCurrentChanged: {
        const first = pane.followed === -2
        pane.followed = pane.current
        if (first || pane.current < 0 || pane.viewer.frozen) return
        const row = rows.itemAt(pane.current)
        if (!row) return
        // The row's own third meets the view's third.
        const target = Math.max(0, Math.min(row.y + column.y + row.height * 0.33 - flick.height * 0.33,
                                            flick.contentHeight - flick.height))
        follow.refresh()
        follow.to = target
        follow.restart()
    }
    Component.onCompleted: pane.followed = pane.current

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.height + 28
        boundsBehavior: Flickable.StopAtBounds
        // Shown while scrolling: a still picture of the pane never depends on
        // how far its rows had laid out.
        ScrollBar.vertical: KitScrollIndicator {}
        MotionAnimation {
            id: follow
            motion: "glide"
            target: flick
            property: "contentY"
        }

        Column {
            id: column
            x: 16
            y: 14
            width: flick.width - 32
            spacing: 10

            Item {
                width: parent.width
                height: Math.max(heading.implicitHeight, again.implicitHeight)
                SectionLabel {
                    id: heading
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Transcript"
                }
                GateButton {
                    id: again
                    objectName: "transcribeAgain"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: pane.viewer.canTranscribeAgain
                    kind: "ghost"
                    size: "small"
                    text: "Transcribe Again"
                    readonly property string help: "Make this take’s words again with the engine in Settings › Engines"
                    onClicked: pane.viewer.transcribe()
                }
            }

            // No words: what the transcription is doing.
            Column {
                id: empty
                objectName: "transcriptEmpty"
                visible: pane.lines.length === 0
                width: parent.width
                spacing: 10
                readonly property string kind: pane.viewer.transcriptCase
                Row {
                    objectName: "emptyTranscribing"
                    visible: empty.kind === "transcribing"
                    spacing: 8
                    GateSpinner { anchors.verticalCenter: parent.verticalCenter }
                    GateText {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: "Transcribing…"
                        font: Gate.font.body
                        color: Gate.text.secondary
                    }
                }
                GateText {
                    objectName: "emptyWaiting"
                    visible: empty.kind === "waiting"
                    textFormat: Text.PlainText
                    text: "Waiting to transcribe"
                    font: Gate.font.body
                    color: Gate.text.tertiary
                }
                GateText {
                    objectName: "emptyFailed"
                    visible: empty.kind === "failed"
                    textFormat: Text.PlainText
                    text: "Couldn’t transcribe this take."
                    font: Gate.font.body
                    color: Gate.text.secondary
                }
                GateText {
                    visible: empty.kind === "failed"
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: pane.viewer.transcriptFailure
                    font: Gate.font.small
                    color: Gate.text.tertiary
                }
                GateButton {
                    visible: empty.kind === "failed"
                    kind: "normal"
                    size: "small"
                    text: "Try Again"
                    onClicked: pane.viewer.transcribe()
                }
                GateText {
                    objectName: "emptyNone"
                    visible: empty.kind === "none"
                    textFormat: Text.PlainText
                    text: "No dialogue"
                    font: Gate.font.body
                    color: Gate.text.tertiary
                }
                DailiesWaveform {
                    visible: empty.kind === "none"
                    width: parent.width
                    height: 40
                }
                GateButton {
                    objectName: "transcribe"
                    visible: empty.kind === "none" && pane.viewer.canTranscribe
                    kind: "ghost"
                    size: "small"
                    text: "Transcribe"
                    onClicked: pane.viewer.transcribe()
                }
            }

            Repeater {
                id: rows
                model: pane.lines
                delegate: Item {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: isCurrent ? "currentLine" : "line-" + index
                    readonly property bool isCurrent: index === pane.current
                    readonly property bool past: pane.current >= 0 && index < pane.current
                    width: column.width
                    height: Math.max(time.y + time.implicitHeight, words.height)
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.accessible
                    Accessible.selected: isCurrent
                    GateText {
                        id: time
                        objectName: "lineTime"
                        width: 52
                        // On the first line's baseline of the words beside it.
                        y: words.y + lineWords.y + lineWords.baselineOffset - baselineOffset
                        textFormat: Text.PlainText
                        text: row.modelData.time
                        font: Gate.font.mono
                        color: row.isCurrent ? Gate.text.primary : Gate.text.disabled
                    }
                    Column {
                        id: words
                        x: 62
                        width: row.width - 62
                        spacing: 4
                        GateText {
                            id: lineWords
                            objectName: "lineText"
                            width: parent.width
                            topPadding: 1.5
                            bottomPadding: 1.5 + below
                            wrapMode: Text.Wrap
                            lineSpacing: 3
                            text: row.modelData.text
                            font.family: Gate.font.body.family
                            font.pixelSize: 13
                            font.italic: row.modelData.parenthetical
                            color: row.modelData.parenthetical || row.past ? Gate.text.tertiary
                                : row.isCurrent ? Gate.text.primary : Gate.text.secondary
                        }
                        Chip {
                            visible: row.modelData.flub !== ""
                            text: row.modelData.flub
                            style: "bad"
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: pane.viewer.seek(row.modelData.start)
                    }
                }
            }
        }
    }
}
