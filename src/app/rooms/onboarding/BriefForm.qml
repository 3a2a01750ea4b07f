import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces

// The brief as nine questions. Everything typed goes straight into `form`
// (the step's draft or the sheet's copy); the embedding view stores it.
Column {
    id: brief
    objectName: "briefForm"
    required property var form
    property bool compact: false
    // Only the sheet offers black bars or filling the frame.
    readonly property bool offersFill: form.sheet
    property bool adding: false
    // The reference being made into a style, while its sheet is up.
    property var styleFrom: null
    // The style-from-video sheet is taken down and fading out.
    readonly property bool styleFromLeaving: styleFromVideoPlace.leaving
    // The styles' picker and their sheet for a style from a video, which the
    // shell sets in place; each is made in a loader that offers this form as
    // `briefForm`.
    property var panels: null
    spacing: 26

    component Question: Column {
        id: q
        property string title
        property string note
        property alias accessory: accessorySlot.data
        default property alias content: rows.data
        width: parent ? parent.width : 300
        spacing: 8
        Item {
            width: parent.width
            height: Math.max(19, header.implicitHeight)
            Row {
                id: header
                spacing: 8
                GateText {
                    text: q.title
                    textFormat: Text.PlainText
                    font: Gate.uiFont(13, 600)
                    color: Gate.text.primary
                }
                GateText {
                    visible: q.note !== ""
                    anchors.baseline: parent.children[0].baseline
                    text: q.note
                    textFormat: Text.PlainText
                    font: Gate.font.small
                    color: Gate.text.disabled
                }
            }
            Item {
                id: accessorySlot
                anchors.right: parent.right
                height: 17
                width: childrenRect.width
            }
        }
        Column {
            id: rows
            width: parent.width
            spacing: 8
        }
    }
    component Needed: GateText {
        objectName: "needed"
        text: "The editor needs this to start."
        textFormat: Text.PlainText
        font: Gate.font.small
        color: Gate.state.alert
    }
    component LineField: Item {
        id: line
        property string text
        property string placeholder
        property font font: Gate.font.body
        property alias input: input
        property bool mentions: false
        property var footage: []
        readonly property alias completion: completer
        signal edited(string text)
        implicitWidth: 200
        implicitHeight: 30
        GateFieldBackground { anchors.fill: parent; focused: input.activeFocus }
        GateText {
            visible: line.text === ""
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            text: line.placeholder
            textFormat: Text.PlainText
            font: line.font
            color: Gate.text.disabled
            Accessible.ignored: true
        }
        TextInput {
            id: input
            objectName: "input"
            x: 10
            width: parent.width - 20
            anchors.verticalCenter: parent.verticalCenter
            clip: true
            text: line.text
            font: line.font
            color: Gate.text.primary
            selectionColor: Gate.surface.hover
            onTextEdited: line.edited(text)
            Keys.onPressed: event => event.accepted = completer.item ? completer.item.key(event) : false
            Accessible.role: Accessible.EditableText
            Accessible.name: line.Accessible.name
        }
        Loader {
            id: completer
            active: line.mentions
            anchors.fill: parent
            sourceComponent: MentionsModifier {
                edit: input
                host: line
                footage: line.footage
                onPicked: text => line.edited(text)
            }
        }
    }

    // 1. Title
    Column {
        width: parent.width
        spacing: 8
        SectionLabel { text: "Title" }
        Item {
            width: parent.width
            height: titleInput.implicitHeight + 11
            GateText {
                visible: brief.form.title === ""
                text: "Untitled film"
                textFormat: Text.PlainText
                font: titleInput.font
                color: Gate.text.disabled
                Accessible.ignored: true
            }
            TextInput {
                id: titleInput
                objectName: "titleField"
                width: parent.width
                // A title longer than the column scrolls along inside it.
                clip: true
                text: brief.form.title
                font: Gate.brandFont(brief.compact ? 28 : 34, 125, 800)
                color: Gate.text.primary
                selectionColor: Gate.surface.hover
                onTextEdited: brief.form.title = text
                Accessible.role: Accessible.EditableText
                Accessible.name: "Title"
            }
            Rectangle {
                objectName: "titleUnderline"
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: brief.form.titleFlagged ? Gate.state.alert : Gate.line.strong
            }
        }
        Needed { visible: brief.form.titleFlagged }
    }

    // 2. Logline
    Question {
        title: "What is it, in one sentence?"
        note: "Required"
        BriefBigField {
            objectName: "loglineField"
            width: parent.width
            minHeight: 48
            text: brief.form.logline
            placeholder: "One sentence: who, and what happens."
            error: brief.form.loglineFlagged
            onEdited: value => brief.form.logline = value
            Accessible.name: "What is it, in one sentence?"
            Accessible.description: "Required"
        }
        Needed { visible: brief.form.loglineFlagged }
    }

    // 3. Feeling
    Question {
        title: "How should it feel?"
        note: "Required"
        BriefBigField {
            objectName: "feelingField"
            width: parent.width
            minHeight: 88
            text: brief.form.feeling
            placeholder: "Tired, then proud. Quiet, not triumphant."
            error: brief.form.feelingFlagged
            mentions: true
            footage: brief.form.footage
            onEdited: value => brief.form.feeling = value
            Accessible.name: "How should it feel?"
            Accessible.description: "Required"
        }
        GateText {
            visible: !brief.form.feelingFlagged
            height: Math.max(17, implicitHeight)
            text: "Talk the way you'd talk to an editor. Feelings are better than instructions."
            textFormat: Text.PlainText
            font: Gate.font.small
            color: Gate.text.tertiary
        }
        Needed { visible: brief.form.feelingFlagged }
        MentionChips {
            objectName: "feelingMentions"
            width: parent.width
            form: brief.form
            text: brief.form.feeling
        }
    }

    // 4. Length and audience
    Row {
        width: parent.width
        spacing: 20
        Question {
            width: (parent.width - 20) / 2
            title: "Length"
            Row {
                spacing: 8
                LineField {
                    objectName: "lengthMin"
                    width: 76
                    font: Gate.uiFont(13, 400, true)
                    placeholder: "0:00"
                    Component.onCompleted: text = brief.form.lengthText(false)
                    onEdited: value => { text = value; brief.form.setLength(false, value); }
                    Accessible.name: "Shortest length"
                }
                GateText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "to"
                    textFormat: Text.PlainText
                    font: Gate.font.body
                    color: Gate.text.disabled
                }
                LineField {
                    objectName: "lengthMax"
                    width: 76
                    font: Gate.uiFont(13, 400, true)
                    placeholder: "0:00"
                    Component.onCompleted: text = brief.form.lengthText(true)
                    onEdited: value => { text = value; brief.form.setLength(true, value); }
                    Accessible.name: "Longest length"
                }
            }
        }
        Question {
            width: (parent.width - 20) / 2
            title: "Who's it for?"
            note: "Optional"
            LineField {
                objectName: "audienceField"
                width: parent.width
                text: brief.form.audience
                placeholder: "People who make things"
                onEdited: value => brief.form.audience = value
                Accessible.name: "Who's it for?"
            }
        }
    }

    // 5. Shape
    Question {
        title: "Shape"
        note: brief.form.shapeNote
        GateSegmented {
            objectName: "shapePicker"
            enabled: brief.form.shapeBlocker === ""
            opacity: enabled ? 1 : 0.5
            options: [
                { value: "16:9", title: "16:9" },
                { value: "9:16", title: "9:16" },
                { value: "1:1", title: "1:1" },
                { value: "4:5", title: "4:5" },
                { value: "", title: "As shot" }
            ]
            selection: brief.form.shape
            onChosen: value => brief.form.shape = value
            Accessible.name: "Shape"
            readonly property string help: brief.form.shapeBlocker !== "" ? brief.form.shapeBlocker
                          : "The shape every cut is made in. As shot is your footage’s own."
        }
        GateText {
            objectName: "shapeBlocker"
            visible: brief.form.shapeBlocker !== ""
            text: brief.form.shapeBlocker
            textFormat: Text.PlainText
            font: Gate.font.small
            color: Gate.text.tertiary
        }
        Row {
            visible: brief.offersFill && brief.form.shapeChange.cutLine !== undefined
            spacing: 10
            GateText {
                anchors.verticalCenter: parent.verticalCenter
                text: brief.form.shapeChange.cutLine ?? ""
                textFormat: Text.PlainText
                font: Gate.font.small
                color: Gate.text.secondary
            }
            GateSegmented {
                objectName: "fillPicker"
                options: [{ value: false, title: "Black bars" }, { value: true, title: "Fill the frame" }]
                selection: brief.form.fill
                onChosen: value => brief.form.fill = value
            }
        }
        GateText {
            visible: brief.offersFill && brief.form.shapeChange.barsLine !== undefined
            width: parent.width
            wrapMode: Text.Wrap
            text: brief.form.shapeChange.barsLine ?? ""
            textFormat: Text.PlainText
            font: Gate.font.small
            color: Gate.text.tertiary
        }
    }

    // 6. Style
    Question {
        title: "Style"
        note: "Optional. How your videos look, sound and move"
        PanelPlace {
            width: parent.width
            properties: ({ briefForm: brief })
            sourceComponent: brief.panels ? brief.panels.stylePicker : null
        }
    }

    // 7. Must keep
    Question {
        title: "Must keep"
        note: "The editor will never cut these"
        DropArea {
            width: parent.width
            height: keeps.height
            keys: ["text/plain"]
            onDropped: drop => drop.accepted = brief.form.dropText(drop.text)
            BriefFlow {
                id: keeps
                objectName: "mustKeep"
                form: brief.form
                width: parent.width
                spacing: 6
                Repeater {
                    model: brief.form.mustKeep
                    delegate: Rectangle {
                        id: chip
                        required property string modelData
                        required property int index
                        objectName: "mustKeepChip"
                        implicitWidth: chipRow.implicitWidth + 18
                        implicitHeight: 26
                        onImplicitWidthChanged: keeps.relayout()
                        radius: 13
                        color: Gate.surface.raised
                        border.color: Gate.over(Gate.line.subtle, color)
                        Row {
                            id: chipRow
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            KitIcon {
                                objectName: "chipIcon"
                                anchors.verticalCenter: parent.verticalCenter
                                symbol: brief.form.isQuote(chip.modelData) ? "quote.opening" : "film"
                                pixels: 9.5
                                color: Gate.text.tertiary
                            }
                            GateText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.modelData
                                textFormat: Text.PlainText
                                font: Gate.uiFont(12.5, 400)
                                color: Gate.text.primary
                            }
                            Item {
                                objectName: "removeMustKeep"
                                width: 12
                                height: 12
                                anchors.verticalCenter: parent.verticalCenter
                                Accessible.role: Accessible.Button
                                Accessible.name: "Remove " + chip.modelData
                                Accessible.onPressAction: brief.form.removeTag(chip.index)
                                // A button: Tab stops on it, Space or Return removes the line.
                                readonly property bool tabStop: true
                                Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) brief.form.removeTag(chip.index); }
                                Keys.onReturnPressed: brief.form.removeTag(chip.index)
                                Keys.onEnterPressed: brief.form.removeTag(chip.index)
                                readonly property real radius: 6
                                FocusRing {}
                                KitIcon {
                                    objectName: "removeMustKeepMark"
                                    anchors.centerIn: parent
                                    symbol: "xmark"
                                    pixels: 8
                                    font.weight: Font.DemiBold
                                    color: Gate.text.disabled
                                }
                                MouseArea { anchors.fill: parent; onClicked: brief.form.removeTag(chip.index) }
                            }
                        }
                    }
                }
                Rectangle {
                    objectName: "addMustKeep"
                    visible: !brief.adding
                    implicitWidth: addRow.implicitWidth + 20
                    implicitHeight: 26
                    radius: 13
                    color: "transparent"
                    border.color: Gate.line.subtle
                    Accessible.role: Accessible.Button
                    Accessible.name: "Add"
                    readonly property string help: "Add a line or moment the editor must keep"
                    // A stop of the form's tab order: Space or Return opens the entry.
                    readonly property bool tabStop: visible
                    function press() { brief.adding = true; keeps.relayout(); tagInput.forceActiveFocus(); }
                    Keys.onSpacePressed: (event) => { if (!event.isAutoRepeat) press(); }
                    Keys.onReturnPressed: press()
                    Keys.onEnterPressed: press()
                    FocusRing {}
                    Row {
                        id: addRow
                        anchors.centerIn: parent
                        spacing: 6
                        KitIcon { objectName: "addMustKeepMark"; anchors.verticalCenter: parent.verticalCenter; symbol: "plus"; pixels: 9; font.weight: Font.DemiBold; color: Gate.text.tertiary }
                        GateText { text: "Add"; textFormat: Text.PlainText; font: Gate.uiFont(12.5, 400); color: Gate.text.tertiary }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: parent.press()
                    }
                }
                Rectangle {
                    objectName: "mustKeepEntry"
                    visible: brief.adding
                    onVisibleChanged: keeps.relayout()
                    implicitWidth: 220
                    implicitHeight: 26
                    radius: 13
                    color: Gate.surface.sunken
                    border.color: Gate.text.secondary
                    GateText {
                        visible: tagInput.text === ""
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: "A line or a moment"
                        textFormat: Text.PlainText
                        font: Gate.uiFont(12.5, 400)
                        color: Gate.text.disabled
                    }
                    TextInput {
                        id: tagInput
                        objectName: "tagInput"
                        x: 10
                        width: parent.width - 20
                        anchors.verticalCenter: parent.verticalCenter
                        clip: true
                        font: Gate.uiFont(12.5, 400)
                        color: Gate.text.primary
                        onAccepted: {
                            brief.adding = brief.form.addTag(text);
                            text = "";
                            keeps.relayout();
                        }
                        Keys.onEscapePressed: { text = ""; brief.adding = false; keeps.relayout(); }
                    }
                }
            }
        }
    }

    // 8. References
    Question {
        id: refs
        title: "References"
        note: "Drop clips, stills or links. Say why."
        // The small button stands centred on the header's 17-point accessory.
        accessory: GateButton {
            objectName: "addReference"
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            kind: "ghost"
            size: "small"
            text: "Add…"
            onClicked: chooser.open()
            help: "Add a clip or still"
        }
        DropArea {
            id: refDrop
            width: parent.width
            height: refList.height
            keys: ["text/uri-list"]
            onDropped: drop => drop.accepted = brief.form.addReferences(drop.urls, drop.getDataAsString("text/uri-list"))
            DashedOutline {
                objectName: "referenceDropHighlight"
                x: -4
                y: -4
                width: parent.width + 8
                height: parent.height + 8
                radius: 10
                lineWidth: 1.5
                dash: 4
                gap: 4
                color: Gate.text.primary
                opacity: refDrop.containsDrag ? 1 : 0
            }
            Column {
                id: refList
                width: parent.width
                spacing: 8
                Repeater {
                    model: brief.form.references
                    delegate: BriefReferenceCard {
                        required property var modelData
                        required property int index
                        width: refList.width
                        reference: modelData
                        film: brief.form.film
                        art: ["night", "room", "dusk", "day", "hands"][index % 5]
                        preview: brief.form.preview
                        canMoveUp: index > 0
                        canMoveDown: index + 1 < brief.form.references.length
                        info: brief.form.references, brief.form.film, brief.form.card(index)
                        onAct: action => {
                            if (action === "makeStyle") brief.styleFrom = modelData;
                            else brief.form.act(index, action);
                        }
                        onTryAgain: brief.form.study(index)
                        onShowInFiles: brief.form.showInFiles(index)
                        onEdited: (title, why) => brief.form.setReferenceText(index, title, why)
                    }
                }
                Rectangle {
                    objectName: "referencesEmpty"
                    visible: brief.form.references.length === 0
                    width: parent.width
                    height: 54
                    radius: 10
                    color: "transparent"
                    DashedOutline { anchors.fill: parent; radius: 10; dash: 4; gap: 4; color: Gate.line.strong }
                    GateText {
                        anchors.centerIn: parent
                        text: "Drop a clip, a still or a link here."
                        textFormat: Text.PlainText
                        font: Gate.font.small
                        color: Gate.text.disabled
                    }
                }
            }
        }
        FilePanel {
            id: chooser
            title: "Add a reference"
            mode: "openFiles"
            kind: "reference"
            nameFilters: ["Movies and images (*.mov *.mp4 *.m4v *.mxf *.avi *.mkv *.webm *.jpg *.jpeg *.png *.heic *.tif *.tiff *.gif *.webp)"]
            onAccepted: brief.form.addReferences(selectedFiles)
        }
    }

    // 9. Avoid
    Question {
        title: "Avoid"
        note: "Optional"
        LineField {
            objectName: "avoidField"
            width: parent.width
            text: brief.form.avoid
            placeholder: "Stock music swells"
            mentions: true
            footage: brief.form.footage
            onEdited: value => brief.form.avoid = value
            Accessible.name: "Avoid"
        }
        MentionChips {
            objectName: "avoidMentions"
            width: parent.width
            form: brief.form
            text: brief.form.avoid
        }
    }

    // A style from a reference's video: a sheet over the window, never a
    // part of the form below its fold.
    WindowSheet {
        id: styleFromVideoPlace
        objectName: "styleFromVideo"
        shown: brief.styleFrom !== null
        sheetWidth: 540
        onDismiss: brief.styleFrom = null
        content: Component {
            PanelPlace {
                focus: true
                properties: ({ briefForm: brief })
                sourceComponent: brief.panels ? brief.panels.styleFromVideo : null
            }
        }
    }

    // The title takes the keyboard when there is none yet.
    Component.onCompleted: if (form.title === "" && !form.preview) titleInput.forceActiveFocus()
}
