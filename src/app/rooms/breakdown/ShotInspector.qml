import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Prep

// The selected shot's inspector: its header, the body with the picture, the
// missing-shot choices, the editor's question, the fields, "Plays under" and
// the notes on it, and the composer for a new note at the foot.
Rectangle {
    id: inspector
    required property var room
    readonly property alias view: shot
    readonly property var v: shot.values
    color: Gate.surface.ground

    ShotInspectorView {
        id: shot
        room: inspector.room
    }

    // The leading hairline lies over what the inspector holds, which keeps
    // its 16 from the inspector's own edge.
    Rectangle {
        objectName: "inspectorHairline"
        z: 2
        width: 1
        height: parent.height
        color: Gate.line.subtle
    }

    Item {
        id: header
        objectName: "inspectorHeader"
        width: parent.width
        height: 52
        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            spacing: 8
            GateText {
                id: code
                objectName: "inspectorCode"
                anchors.verticalCenter: parent.verticalCenter
                text: inspector.v.code || ""
                textFormat: Text.PlainText
                font: Gate.brandFont(17, 112, 700)
                color: Gate.text.primary
            }
            GateText {
                id: setupName
                objectName: "inspectorSetup"
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                text: inspector.v.setupName || ""
                textFormat: Text.PlainText
                font: Gate.font.small
                color: Gate.text.tertiary
                elide: Text.ElideRight
                // What the code and the chip leave, the row's 8 standing on
                // both sides of the flexible space before the chip.
                width: Math.min(implicitWidth, header.width - 32 - code.width - 16
                                                - (statusChip.visible ? statusChip.width + 8 : 0))
            }
        }
        Chip {
            id: statusChip
            objectName: "inspectorChip"
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: 16
            visible: !!inspector.v.chip
            text: inspector.v.chip ? inspector.v.chip.text : ""
            style: inspector.v.chip ? inspector.v.chip.style : "plain"
            icon: inspector.v.chip ? inspector.v.chip.icon : ""
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Gate.line.subtle
        }
    }

    KitScrollView {
        id: body
        objectName: "inspectorBody"
        y: header.height
        width: parent.width
        height: parent.height - header.height - composer.height
        contentWidth: width
        contentHeight: sections.implicitHeight + 32

        Column {
            id: sections
            x: 16
            y: 16
            width: body.width - 32
            spacing: 14

            // The picture area: a drop zone for footage the director has,
            // else the shot's picture and a line about its takes.
            Column {
                width: parent.width
                spacing: 6
                visible: !inspector.v.dropZone
                ShotPicture {
                    objectName: "inspectorPicture"
                    width: parent.width
                    height: width * 9 / 16
                    choice: inspector.v.picture || ({})
                    label: inspector.v.pictureLabel || ""
                }
                GateText {
                    objectName: "takesLine"
                    visible: text !== ""
                    width: parent.width
                    text: inspector.v.takesLine || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Gate.font.caption
                    color: Gate.text.tertiary
                }
            }
            Item {
                id: zone
                objectName: "dropZone"
                visible: !!inspector.v.dropZone
                width: parent.width
                height: width * 9 / 16
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: Gate.surface.sunken
                }
                Canvas {
                    id: dashes
                    anchors.fill: parent
                    readonly property color ink: shot.dropping ? Gate.text.primary : Gate.line.strong
                    onInkChanged: requestPaint()
                    onPaint: {
                        const g = getContext("2d");
                        g.reset();
                        g.lineWidth = 1.5;
                        g.setLineDash([5 / 1.5, 4 / 1.5]);
                        g.strokeStyle = ink;
                        g.beginPath();
                        g.roundedRect(0.75, 0.75, width - 1.5, height - 1.5, 10, 10);
                        g.stroke();
                    }
                }
                Column {
                    anchors.centerIn: parent
                    spacing: 8
                    KitIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        symbol: "square.and.arrow.down"
                        pixels: 22
                        color: Gate.text.tertiary
                    }
                    GateText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Drop footage here"
                        textFormat: Text.PlainText
                        font: Gate.uiFont(13, 500)
                        color: Gate.text.primary
                    }
                    GateText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "A file from the file manager, or a take from Dailies"
                        textFormat: Text.PlainText
                        font: Gate.font.small
                        color: Gate.text.tertiary
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 8
                        topPadding: 2
                        GateButton {
                            objectName: "chooseFile"
                            text: "Choose a file\u2026"
                            kind: "normal"
                            size: "small"
                            onClicked: shot.chooseFile()
                        }
                        GateButton {
                            id: takeButton
                            objectName: "chooseTake"
                            visible: !!inspector.v.hasTakes
                            text: "Choose a take"
                            kind: "normal"
                            size: "small"
                            onClicked: takeMenu.open()
                            GateMenu {
                                id: takeMenu
                                objectName: "takeMenu"
                                anchor: takeButton
                                entries: (inspector.v.takes || []).map(t => ({ "title": t.name, "id": t.id }))
                                onChosen: id => shot.pickTake(id)
                            }
                        }
                    }
                }
                DropArea {
                    anchors.fill: parent
                    keys: ["text/uri-list"]
                    onEntered: drag => {
                        if (!drag.hasUrls) {
                            drag.accepted = false;
                            return;
                        }
                        shot.dropping = true;
                    }
                    onExited: shot.dropping = false
                    onDropped: drop => {
                        shot.dropping = false;
                        if (!drop.hasUrls) return;
                        drop.accept(Qt.CopyAction);
                        shot.dropFiles(drop.urls);
                    }
                }
            }

            // The missing shot: three choices, one of which may be marked.
            Rectangle {
                objectName: "missingChoices"
                visible: !!inspector.v.missing
                width: parent.width
                height: visible ? missingStack.implicitHeight + 28 : 0
                radius: 10
                color: Gate.surface.panel
                border.width: 1
                border.color: Gate.over(Qt.rgba(Gate.voice.agent.r, Gate.voice.agent.g, Gate.voice.agent.b, 0.35), color)
                Column {
                    id: missingStack
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 12
                    Row {
                        spacing: 9
                        width: parent.width
                        GemMark {
                            id: missingGem
                            y: 5
                            size: 8
                        }
                        GateText {
                            objectName: "missingQuestion"
                            width: Math.max(0, parent.width - missingGem.width - parent.spacing)
                            text: inspector.v.missing ? inspector.v.missing.question : ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Gate.uiFont(13, 400)
                            color: Gate.text.primary
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: inspector.v.missing ? inspector.v.missing.choices : []
                            Rectangle {
                                required property var modelData
                                objectName: "missing-" + modelData.value
                                readonly property bool on: modelData.on
                                width: parent.width
                                height: choiceRow.implicitHeight + 16
                                radius: 8
                                color: Gate.surface.raised
                                border.width: on ? 1.5 : 1
                                border.color: Gate.over(on ? Gate.text.primary : Gate.line.subtle, color)
                                // A choice is a control: Tab stops on it, Space
                                // or Return marks it, a reader names it.
                                readonly property bool tabStop: true
                                Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) shot.decide(modelData.value); }
                                Keys.onReturnPressed: shot.decide(modelData.value)
                                Keys.onEnterPressed: shot.decide(modelData.value)
                                Accessible.role: Accessible.RadioButton
                                Accessible.name: modelData.label
                                Accessible.description: modelData.detail
                                Accessible.checked: on
                                Accessible.onPressAction: shot.decide(modelData.value)
                                FocusRing {}
                                Row {
                                    id: choiceRow
                                    x: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 10
                                    RadioDot {
                                        id: choiceDot
                                        anchors.verticalCenter: parent.verticalCenter
                                        on: modelData.on
                                    }
                                    // The row's width less its padding, the dot and the
                                    // gaps before and after it: a spacer ends the row.
                                    Column {
                                        objectName: "missingChoiceWords"
                                        spacing: 2
                                        width: parent.parent.width - 2 * choiceRow.x - choiceDot.width - 2 * choiceRow.spacing
                                        GateText {
                                            text: modelData.label
                                            textFormat: Text.PlainText
                                            font: Gate.uiFont(12.5, 500)
                                            color: Gate.text.primary
                                        }
                                        GateText {
                                            width: parent.width
                                            text: modelData.detail
                                            textFormat: Text.PlainText
                                            wrapMode: Text.Wrap
                                            font: Gate.font.caption
                                            color: Gate.text.tertiary
                                        }
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: shot.decide(modelData.value)
                                }
                            }
                        }
                    }
                }
            }

            RowQuestion {
                objectName: "inspectorQuestion"
                visible: !!inspector.v.question
                width: parent.width
                height: visible ? implicitHeight : 0
                question: inspector.v.question || ({})
                onAnswered: choiceID => shot.answer(choiceID)
            }

            // Each field stands 6 closer to its label than the sections
            // stand apart.
            Column {
                width: parent.width
                spacing: 8
                SectionLabel { text: "What we see" }
                InspectorTextField {
                    id: whatField
                    objectName: "whatField"
                    width: parent.width
                    text: shot.what
                    onEdited: text => shot.what = text
                    onSubmitted: shot.commitWhat()
                    onFocusedChanged: if (!focused) shot.commitWhat()
                }
            }

            Column {
                visible: (inspector.v.howLabel || "") !== ""
                width: parent.width
                spacing: 8
                SectionLabel { text: inspector.v.howLabel || "" }
                InspectorTextField {
                    objectName: "howField"
                    width: parent.width
                    text: shot.how
                    placeholder: inspector.v.howPlaceholder || ""
                    onEdited: text => shot.how = text
                    onSubmitted: shot.commitHow()
                    onFocusedChanged: if (!focused) shot.commitHow()
                }
            }

            Column {
                visible: inspector.v.why !== undefined && inspector.v.why !== null
                width: parent.width
                spacing: 8
                SectionLabel { text: "What it\u2019s for" }
                GateText {
                    objectName: "whyText"
                    width: parent.width
                    text: inspector.v.why || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Gate.uiFont(13, 400)
                    color: Gate.text.secondary
                }
            }

            InspectorField {
                label: "Framing"
                GateSelect {
                    objectName: "framingSelect"
                    options: inspector.v.sizes || []
                    selection: inspector.v.size || ""
                    onChosen: value => shot.chooseSize(value)
                }
            }
            InspectorField {
                label: "Move"
                GateSelect {
                    objectName: "moveSelect"
                    options: inspector.v.moves || []
                    selection: inspector.v.move || ""
                    onChosen: value => shot.chooseMove(value)
                }
            }
            InspectorField {
                label: "Length"
                GateText {
                    objectName: "lengthText"
                    text: inspector.v.length || ""
                    textFormat: Text.PlainText
                    font: Gate.font.timecode
                    color: Gate.text.primary
                }
            }
            InspectorField {
                label: "Source"
                GateSegmented {
                    objectName: "sourceSegments"
                    options: inspector.v.sources || []
                    selection: inspector.v.source || ""
                    onChosen: value => shot.chooseSource(value)
                }
            }

            Column {
                objectName: "makeDetail"
                visible: !!inspector.v.makeDetail
                width: parent.width
                spacing: 4
                GateText {
                    width: parent.width
                    text: inspector.v.makeDetail ? inspector.v.makeDetail.plan : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Gate.font.small
                    color: Gate.text.secondary
                }
                GateText {
                    visible: text !== ""
                    text: inspector.v.makeDetail ? inspector.v.makeDetail.cost : ""
                    textFormat: Text.PlainText
                    font: Gate.font.caption
                    color: Gate.text.tertiary
                }
            }

            Column {
                objectName: "playsUnder"
                width: parent.width
                spacing: 8
                SectionLabel { text: "Plays under" }
                Repeater {
                    model: inspector.v.playsUnder || []
                    Rectangle {
                        required property var modelData
                        objectName: "card-" + modelData.rowID
                        width: parent.width
                        height: card.implicitHeight + 20
                        radius: 10
                        color: Gate.surface.sunken
                        border.width: 1
                        border.color: Gate.over(Gate.line.subtle, color)
                        Column {
                            id: card
                            x: 12
                            y: 10
                            width: parent.width - 24
                            spacing: 3
                            GateText {
                                width: parent.width
                                text: modelData.head
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.family: Gate.font.mono.family
                                font.pixelSize: 10
                                font.weight: Font.DemiBold
                                font.letterSpacing: 0.6
                                color: Gate.text.tertiary
                            }
                            GateText {
                                width: parent.width
                                text: modelData.body
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: Gate.uiFont(13, 400)
                                color: Gate.text.primary
                            }
                        }
                    }
                }
            }

            // The notes reach the inspector's edges across the body's inset.
            Item {
                objectName: "inspectorNotes"
                visible: (inspector.v.notes || []).length > 0
                width: parent.width
                height: notesColumn.implicitHeight
                Column {
                    id: notesColumn
                    x: -16
                    width: parent.width + 32
                    Repeater {
                        model: inspector.v.notes || []
                        PrepNoteRow {
                            required property var modelData
                            width: notesColumn.width
                            note: modelData
                            onDropped: shot.dropNote(modelData.id)
                        }
                    }
                }
            }
        }
    }

    // The composer: a new breakdown note on this shot.
    Item {
        id: composer
        objectName: "inspectorComposer"
        width: parent.width
        height: composerColumn.implicitHeight + 26
        anchors.bottom: parent.bottom
        Rectangle {
            width: parent.width
            height: 1
            color: Gate.line.subtle
        }
        Column {
            id: composerColumn
            x: 16
            y: 12
            width: parent.width - 32
            spacing: 10
            Row {
                spacing: 6
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "text.bubble"
                    pixels: 11
                    color: Gate.text.tertiary
                }
                GateText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: inspector.v.composerLead || ""
                    textFormat: Text.PlainText
                    font: Gate.font.small
                    color: Gate.text.tertiary
                }
                Chip {
                    anchors.verticalCenter: parent.verticalCenter
                    text: inspector.v.code || ""
                    style: "director"
                    mono: true
                }
            }
            GateTextArea {
                objectName: "noteField"
                width: parent.width
                minHeight: 52
                text: shot.noteText
                placeholder: "Tell the editor what to change\u2026"
                onEdited: text => shot.noteText = text
                onSubmitted: if (shot.canAdd) shot.add()
            }
            Item {
                width: parent.width
                height: Math.max(kinds.implicitHeight, addButton.implicitHeight)
                KindPicker {
                    id: kinds
                    anchors.verticalCenter: parent.verticalCenter
                    kind: shot.noteKind
                    onChosen: kind => shot.noteKind = kind
                }
                GateButton {
                    id: addButton
                    objectName: "addNote"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Add"
                    keyHint: "\u21A9"
                    kind: "normal"
                    size: "regular"
                    enabled: shot.canAdd
                    onClicked: shot.add()
                }
            }
        }
    }
}
