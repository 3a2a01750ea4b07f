import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Notes

// One note of the read-back beside the editor's plan for it; a click opens
// the correction editor under the quote unless the read-back is settled.
Item {
    id: line
    objectName: "readBackLine"
    required property var row
    required property var readBack
    property bool readOnly: false
    property int focusRequest: 0
    readonly property bool editing: row.editing
    signal leave
    // Every change of layout a correction brings moves with the settle, read
    // from one value: 0 shut, 1 open. The padding, the raised panel, the
    // trailing chip and the correction editor all follow it.
    property real open: editing ? 1 : 0
    MotionBehavior on open { motion: "settle" }
    readonly property bool hasTrailing: row.twoWays || row.deltaRight !== ""

    implicitHeight: content.implicitHeight + 4 + 12 * open

    Accessible.role: Accessible.Button
    Accessible.name: row.spoken
    Accessible.onPressAction: if (!line.readOnly) line.readBack.begin(line.row.id)

    Rectangle {
        objectName: "correctionPanel"
        visible: line.open > 0
        opacity: line.open
        x: -6
        width: parent.width + 12
        height: parent.height
        radius: 8
        color: Gate.surface.raised
        border.color: Gate.line.strong
        border.width: 1
    }
    // The playhead goes to the note's moment under the pointer, the line
    // being corrected too; a click opens a line not yet open.
    MouseArea {
        objectName: "readBackLineArea"
        anchors.fill: parent
        hoverEnabled: true
        onEntered: line.readBack.hover(line.row.id)
        onClicked: if (!line.readOnly && !line.editing) line.readBack.begin(line.row.id)
    }
    Row {
        id: content
        y: 2 + 6 * line.open
        width: parent.width
        spacing: 10
        GateText {
            objectName: "readBackNumber"
            width: 24
            text: line.row.number
            font: Gate.uiFont(12, 600, true)
            color: line.row.outside ? Gate.text.secondary : Gate.voice.director
            lineHeight: 18
        }
        Column {
            id: main
            width: content.width - 24 - 10 - (line.hasTrailing ? (trailing.width + 10) * (1 - line.open) : 0)
            Item {
                visible: !line.row.hasLine
                width: Math.min(200, main.width)
                height: 18
                Rectangle {
                    objectName: "readBackPlaceholder"
                    y: 4
                    width: parent.width
                    height: 10
                    radius: 3
                    color: Gate.surface.hover
                }
            }
            GateText {
                objectName: "readBackPlan"
                visible: line.row.hasLine
                width: main.width
                text: line.row.plan
                wrapMode: Text.Wrap
                opacity: line.row.adjusted ? 0.5 : 1
                font: Gate.uiFont(12.5, 500)
                color: Gate.text.primary
                lineHeight: 18.125
            }
            GateText {
                objectName: "readBackDelta"
                visible: line.row.deltaBelow !== ""
                topPadding: 2 + above
                width: main.width
                text: line.row.deltaBelow
                wrapMode: Text.Wrap
                font: Gate.uiFont(11, 500, true)
                color: Gate.text.tertiary
                lineHeight: 17.6
            }
            GateText {
                objectName: "readBackQuote"
                topPadding: 2 + above
                width: main.width
                text: line.row.quote
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Gate.uiFont(11.5, 400)
                color: Gate.text.disabled
                lineHeight: 16.675
            }
            Text {
                objectName: "readBackCorrection"
                visible: line.row.correction !== ""
                topPadding: 4
                width: main.width
                text: line.row.correction
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font: Gate.uiFont(11.5, 400)
                color: Gate.text.tertiary
            }
            // The correction opens and closes with the settle: the line grows
            // to it as it fades in.
            Item {
                id: corrector
                objectName: "correctionHolder"
                readonly property real open: line.open
                visible: open > 0
                width: main.width
                height: editor.height * open
                opacity: open
                clip: open < 1
                Loader {
                    id: editor
                    active: line.editing || corrector.open > 0
                    width: main.width
                    sourceComponent: Column {
                        width: main.width
                        topPadding: 8
                        spacing: 6
                        Component.onCompleted: line.focusRequest += 1
                        NoteField {
                            objectName: "correctionField"
                            width: parent.width
                            text: line.readBack.correction
                            onTextChanged: if (text !== line.readBack.correction) line.readBack.correction = text
                            placeholder: "What should change?"
                            label: "Correction for note " + line.row.number
                            footage: line.readBack.footage
                            minHeight: 52
                            maxHeight: 120
                            focusToken: line.focusRequest
                            submitAction: () => { line.readBack.send(line.row.id); line.leave(); }
                            escapeAction: () => { line.readBack.cancel(); line.leave(); }
                        }
                        Text {
                            width: parent.width
                            text: "Say what to change and the editor rewrites this line. If it’s right as it is, start cutting instead."
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Gate.font.caption
                            color: Gate.text.tertiary
                        }
                        Item {
                            width: parent.width
                            height: buttons.height + 2
                            Row {
                                id: buttons
                                anchors.right: parent.right
                                y: 2
                                spacing: 8
                                GateButton {
                                    objectName: "correctionCancel"
                                    kind: "ghost"
                                    size: "small"
                                    text: "Cancel"
                                    onClicked: { line.readBack.cancel(); line.leave(); }
                                }
                                GateButton {
                                    objectName: "correctionUpdate"
                                    kind: "normal"
                                    size: "small"
                                    text: "Update line"
                                    keyHint: "↩"
                                    gap: 5
                                    enabled: line.readBack.canUpdate
                                    readonly property bool disabled: !enabled
                                    onClicked: { line.readBack.send(line.row.id); line.leave(); }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    // It stands where it was as it fades for the correction.
    Item {
        id: trailing
        objectName: "readBackTrailing"
        x: content.width - width
        y: content.y
        visible: line.hasTrailing && line.open < 1
        opacity: 1 - line.open
        width: line.row.twoWays ? twoWays.width : deltaRight.width
        height: 18
        Chip {
            id: twoWays
            objectName: "readBackTwoWays"
            visible: line.row.twoWays
            text: "2 ways"
            style: "agent"
            mono: true
        }
        GateText {
            id: deltaRight
            objectName: "readBackDeltaRight"
            visible: !line.row.twoWays
            text: line.row.deltaRight
            font: Gate.uiFont(11, 500, true)
            color: Gate.text.tertiary
            lineHeight: 17.6
        }
    }
}
