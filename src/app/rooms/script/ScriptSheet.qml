import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Prep

// The sheet beside the script: the director's notes with their states and
// the editor's replies, the editor's questions on rows, and the composer of
// a note on the selected rows.
Rectangle {
    id: sheet
    required property var page
    required property var film
    readonly property var values: page.sheet
    color: Gate.surface.ground

    Rectangle {
        width: 1
        height: parent.height
        color: Gate.line.subtle
        z: 2
    }

    Column {
        id: head
        width: parent.width
        topPadding: 16
        bottomPadding: 12
        leftPadding: 16
        rightPadding: 16
        spacing: 6
        GateText {
            objectName: "sheetTitle"
            text: "Notes on the script"
            textFormat: Text.PlainText
            font: Gate.brandFont(17, 112, 700)
            color: Gate.text.primary
        }
        GateText {
            objectName: "sheetSubtitle"
            visible: text !== ""
            width: head.width - 32
            text: sheet.values.subtitle || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Gate.font.small
            color: Gate.text.tertiary
        }
    }

    PrepTabs {
        id: tabs
        y: head.height
        width: parent.width
        tab: sheet.page.tab
        notes: sheet.values.notesCount || 0
        questions: sheet.values.questionsCount || 0
        onChosen: (value) => sheet.page.tab = value
    }

    Flickable {
        id: list
        objectName: "sheetList"
        y: tabs.y + tabs.height
        width: parent.width
        height: parent.height - y - composer.height
        clip: true
        contentHeight: (sheet.page.tab === "notes" ? notesList : questionsList).implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        // Shown while scrolling: its length follows rows still laying out.
        ScrollBar.vertical: KitScrollIndicator {}

        Column {
            id: notesList
            visible: sheet.page.tab === "notes"
            width: list.width
            Column {
                id: guidance
                objectName: "sheetGuidance"
                visible: (sheet.values.notes || []).length === 0
                width: parent.width
                padding: 16
                topPadding: 16
                bottomPadding: 16
                spacing: 12
                readonly property var g: sheet.values.guidance || ({})
                Row {
                    visible: !!guidance.g.writing
                    spacing: 9
                    GemMark { id: leadGem; size: 8; y: 5 }
                    GateText {
                        objectName: "guidanceLead"
                        width: guidance.width - 32 - leadGem.width - 9
                        text: guidance.g.lead || ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Gate.uiFont(13, 400)
                        color: Gate.text.primary
                    }
                }
                SectionLabel {
                    visible: (guidance.g.rules || []).length > 0
                    topPadding: 4
                    text: "From the style"
                }
                Repeater {
                    model: guidance.g.rules || []
                    Row {
                        required property string modelData
                        spacing: 8
                        // The dot stands on the rule's first baseline.
                        Rectangle {
                            objectName: "ruleDot"
                            width: 4
                            height: 4
                            radius: 2
                            color: Gate.text.disabled
                            y: ruleText.baselineOffset - height
                        }
                        GateText {
                            id: ruleText
                            objectName: "ruleText"
                            width: guidance.width - 32 - 12
                            text: modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Gate.font.small
                            color: Gate.text.secondary
                        }
                    }
                }
                GateText {
                    objectName: "guidanceClosing"
                    width: guidance.width - 32
                    topPadding: guidance.g.writing ? 4 : 0
                    text: guidance.g.closing || ""
                    wrapMode: Text.Wrap
                    // Only the note for a sheet the editor isn't writing is spaced.
                    lineSpacing: guidance.g.writing ? 0 : 2
                    font: Gate.font.small
                    color: Gate.text.tertiary
                }
            }
            Repeater {
                model: sheet.values.notes || []
                PrepNoteRow {
                    required property var modelData
                    width: notesList.width
                    note: modelData
                    onDropped: sheet.page.dropNote(modelData.id)
                }
            }
        }

        Column {
            id: questionsList
            visible: sheet.page.tab === "questions"
            width: list.width
            GateText {
                visible: (sheet.values.questions || []).length === 0
                width: parent.width
                padding: 16
                text: "The editor asks here when only you can say what a row should show."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Gate.font.small
                color: Gate.text.tertiary
            }
            Repeater {
                id: questionItems
                model: sheet.values.questions || []
                Item {
                    required property var modelData
                    objectName: "question-" + modelData.rowID
                    width: questionsList.width
                    height: questionColumn.implicitHeight
                    Column {
                        id: questionColumn
                        width: parent.width
                        padding: 16
                        spacing: 8
                        SectionLabel { text: modelData.label }
                        RowQuestion {
                            visible: modelData.open
                            width: parent.width - 32
                            question: modelData.question
                            onAnswered: (choiceID) => sheet.page.answer(modelData.rowID, choiceID)
                        }
                        AnsweredQuestion {
                            visible: !modelData.open
                            width: parent.width - 32
                            text: modelData.question.text
                            answer: modelData.answer
                        }
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Gate.line.subtle
                    }
                }
            }
        }

        // The asked row's question at the top: animated when asked on this
        // tab, at once when the tab is next shown.
        MotionAnimation { id: glide; motion: "glide"; target: list; property: "contentY" }
        function bringAsked(animated) {
            if (sheet.page.tab !== "questions" || sheet.page.asking === "") return;
            for (let i = 0; i < questionItems.count; ++i) {
                const item = questionItems.itemAt(i);
                if (!item || item.modelData.rowID !== sheet.page.asking) continue;
                const to = Math.max(0, Math.min(item.y, list.contentHeight - list.height));
                if (!animated) { list.contentY = to; return; }
                glide.stop();
                glide.refresh();
                glide.from = list.contentY;
                glide.to = to;
                glide.start();
                return;
            }
        }
        Connections {
            target: sheet.page
            function onChanged() {
                if (sheet.page.asking !== list.asked) {
                    list.asked = sheet.page.asking;
                    Qt.callLater(list.bringAsked, true);
                }
                if (sheet.page.tab !== list.shownTab) {
                    list.shownTab = sheet.page.tab;
                    Qt.callLater(list.bringAsked, false);
                }
            }
        }
        property string asked: ""
        property string shownTab: "notes"
        Component.onCompleted: { asked = sheet.page.asking; shownTab = sheet.page.tab; Qt.callLater(bringAsked, false); }
    }

    // Along the composer's top edge, taking no room in its column.
    Hairline { objectName: "composerHairline"; y: composer.y; width: parent.width; z: 1; color: Gate.line.subtle }

    // The composer: which rows the note is on, the words, the kind and Add.
    Column {
        id: composer
        objectName: "sheetComposer"
        anchors.bottom: parent.bottom
        width: parent.width
        leftPadding: 16
        rightPadding: 16
        topPadding: 12
        bottomPadding: 14
        spacing: 10
        readonly property var c: sheet.values.composer || ({})
        Row {
            spacing: 6
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "text.bubble"
                pixels: 11
                color: Gate.text.tertiary
            }
            GateText {
                objectName: "composerLine"
                anchors.verticalCenter: parent.verticalCenter
                text: composer.c.line || ""
                textFormat: Text.PlainText
                font: Gate.font.small
                color: Gate.text.tertiary
            }
            Chip {
                objectName: "composerChip"
                visible: (composer.c.chip || "") !== ""
                anchors.verticalCenter: parent.verticalCenter
                // The rows it names may be many: it ends in an ellipsis at the sheet's edge.
                maxWidth: composer.width - composer.leftPadding - composer.rightPadding - x
                text: composer.c.chip || ""
                style: "director"
                mono: true
            }
        }
        GateTextArea {
            objectName: "noteField"
            width: sheet.width - 32
            minHeight: 52
            placeholder: "What should we see?"
            text: sheet.page.noteText
            onEdited: (text) => sheet.page.noteText = text
            onSubmitted: if (composer.c.canSend) sheet.page.addNote()
        }
        Row {
            width: sheet.width - 32
            spacing: 8
            KindPicker {
                id: kinds
                anchors.verticalCenter: parent.verticalCenter
                kind: sheet.page.noteKind
                onChosen: (kind) => sheet.page.noteKind = kind
            }
            Item { width: parent.width - kinds.width - add.width - 16; height: 1 }
            GateButton {
                id: add
                objectName: "addNote"
                anchors.verticalCenter: parent.verticalCenter
                text: "Add"
                keyHint: "↩"
                kind: "normal"
                size: "regular"
                enabled: !!composer.c.canSend
                onClicked: sheet.page.addNote()
            }
        }
    }
}
