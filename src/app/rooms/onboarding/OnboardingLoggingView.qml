import QtQuick
import QtQuick.Controls
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Onboarding

// The live logging of a new film's footage: the summary and the take table
// on the left, what the editor is finding on the right.
FocusScope {
    id: page
    objectName: "onboardingLogging"
    required property var film
    focus: true
    readonly property var summary: logging.summary
    readonly property string selection: logging.selection

    OnboardingLoggingModel {
        id: logging
        film: page.film
        // What a snapshot freezes around the page: the takes' painted pictures.
        dailiesPreview: {
            for (let p = page.parent; p; p = p.parent)
                if (p.dailiesPreview !== undefined) return p.dailiesPreview
            return ({})
        }
    }
    // The table and the clock read the time again every second.
    Timer {
        interval: 1000
        repeat: true
        running: page.visible
        onTriggered: logging.tick()
    }
    Component.onDestruction: logging.leave()

    Keys.onUpPressed: page.step(-1)
    Keys.onDownPressed: page.step(1)
    // A text field keeps its space; with no take to show the key goes on.
    Keys.onSpacePressed: event => {
        const typing = page.Window.activeFocusItem !== null && page.Window.activeFocusItem.cursorPosition !== undefined;
        event.accepted = logging.space(typing);
    }

    function step(delta) {
        logging.move(delta);
        const rows = logging.rows;
        for (let i = 0; i < rows.length; ++i)
            if (rows[i].id === logging.selection) rowList.positionViewAtIndex(i, ListView.Contain);
    }

    FilePanel {
        id: soundDialog
        title: "Find sound"
        mode: "openFiles"
        kind: "sound"
        nameFilters: ["Sound files (*.wav *.aif *.aiff *.mp3 *.m4a *.flac *.caf *.ogg *.opus)"]
        onAccepted: logging.importSound(selectedFiles)
    }

    Rectangle {
        id: column
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.width - aside.width
        color: Gate.surface.ground

        Column {
            id: summaryBlock
            width: parent.width
            topPadding: 24
            bottomPadding: 18
            leftPadding: 24
            rightPadding: 24
            spacing: 14
            Row {
                spacing: 14
                GateText {
                    id: title
                    objectName: "loggingTitle"
                    text: page.summary.title ?? ""
                    textFormat: Text.PlainText
                    font: Gate.brandFont(28, 122, 800)
                    color: Gate.text.primary
                }
                GateText {
                    objectName: "loggingClock"
                    visible: page.summary.hasClock ?? false
                    anchors.baseline: title.baseline
                    text: page.summary.clock ?? ""
                    textFormat: Text.PlainText
                    font: Gate.uiFont(13, 500, true)
                    color: Gate.text.secondary
                    Accessible.name: page.summary.clockAccessible ?? ""
                }
                GateText {
                    objectName: "loggingNote"
                    anchors.baseline: title.baseline
                    text: page.summary.note ?? ""
                    textFormat: Text.PlainText
                    font: Gate.font.small
                    color: Gate.text.tertiary
                }
            }
            LoggingBar {
                objectName: "loggingBar"
                visible: !(page.summary.finished ?? true)
                width: parent.width - 48
                height: 5
                value: page.summary.bar ?? 0
                Accessible.role: Accessible.ProgressBar
                Accessible.name: "Logged"
                Accessible.description: page.summary.barAccessible ?? ""
            }
            Row {
                objectName: "loggingStage"
                visible: !(page.summary.finished ?? true) && (page.summary.hasStage ?? false)
                topPadding: -6
                readonly property var stage: page.summary.stage ?? ({})
                Accessible.name: stage.spoken ?? ""
                // The words in the small face, the two counts alone monospaced.
                GateText {
                    id: stageLabel
                    objectName: "stageLabel"
                    text: (parent.stage.label ?? "") + (parent.stage.counted ? " · " : "")
                    textFormat: Text.PlainText
                    font: Gate.font.small
                    color: Gate.text.tertiary
                }
                GateText {
                    objectName: "stageCount"
                    visible: parent.stage.counted ?? false
                    text: String(parent.stage.n ?? 0)
                    textFormat: Text.PlainText
                    font: Gate.uiFont(11.5, 400, true)
                    color: Gate.text.tertiary
                    anchors.baseline: stageLabel.baseline
                }
                GateText {
                    objectName: "stageOf"
                    visible: parent.stage.counted ?? false
                    text: " of "
                    textFormat: Text.PlainText
                    font: Gate.font.small
                    color: Gate.text.tertiary
                    anchors.baseline: stageLabel.baseline
                }
                GateText {
                    objectName: "stageTotal"
                    visible: parent.stage.counted ?? false
                    text: String(parent.stage.total ?? 0)
                    textFormat: Text.PlainText
                    font: Gate.uiFont(11.5, 400, true)
                    color: Gate.text.tertiary
                    anchors.baseline: stageLabel.baseline
                }
            }
            Row {
                spacing: 28
                Repeater {
                    model: page.summary.figures ?? []
                    delegate: Column {
                        required property var modelData
                        required property int index
                        objectName: "loggingFigure-" + index
                        spacing: 1
                        // One element: the value and the label read together.
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.value + " " + modelData.label
                        GateText {
                            text: modelData.value
                            textFormat: Text.PlainText
                            font: Gate.uiFont(15, 600, true)
                            color: modelData.alert ? Gate.state.alert : Gate.text.primary
                        }
                        GateText {
                            text: modelData.label
                            textFormat: Text.PlainText
                            font: Gate.uiFont(12.5, 400)
                            color: modelData.alert ? Gate.state.alert : Gate.text.tertiary
                        }
                    }
                }
            }
        }
        // The summary's hairline sits beside the column, not in it: an
        // anchored child would stop the column laying out at all.
        Rectangle {
            objectName: "summaryRule"
            y: summaryBlock.y + summaryBlock.height - 1
            width: summaryBlock.width
            height: 1
            color: Gate.line.subtle
        }

        Item {
            id: table
            anchors.top: summaryBlock.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            readonly property real flex: Math.max(width - 48 - 308 - 70, 200)
            readonly property real fileWidth: flex / 2.5
            readonly property real statusWidth: flex * 1.5 / 2.5

            Item {
                id: header
                width: parent.width
                height: 32
                Accessible.ignored: true
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Gate.line.subtle }
                Row {
                    x: 24
                    spacing: 14
                    anchors.verticalCenter: parent.verticalCenter
                    Item { width: 22; height: 1 }
                    SectionLabel { width: 72; text: "Take" }
                    SectionLabel { width: table.fileWidth; text: "File" }
                    SectionLabel { width: 64; text: "Duration" }
                    SectionLabel { width: 150; text: "Scene" }
                    SectionLabel { width: table.statusWidth; text: "Status" }
                }
            }
            ListView {
                id: rowList
                objectName: "loggingRows"
                // The page takes the arrows: the list never holds the focus.
                keyNavigationEnabled: false
                anchors.top: header.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: logging.rows
                ScrollBar.vertical: KitScrollIndicator {}
                delegate: LoggingTakeRow {
                    required property var modelData
                    width: ListView.view.width
                    entry: modelData
                    fileWidth: table.fileWidth
                    statusWidth: table.statusWidth
                    // Focus first: the selection redraws the rows, and this
                    // delegate with them.
                    onPicked: {
                        page.forceActiveFocus();
                        logging.select(entry.id);
                    }
                    onSkip: logging.setUnusable(entry.id, true)
                    onFindSound: soundDialog.open()
                    onMenuAsked: at => takeMenu.popup(entry, mapToItem(rowList, at.x, at.y))
                }
            }
            // A take's menu, opened at the pointer once the click has picked its row.
            GateMenu {
                id: takeMenu
                objectName: "loggingMenu"
                property var take: ({})
                anchor: rowList
                function popup(take, at) {
                    takeMenu.take = take;
                    const shown = [{ "title": "Show in Files", "id": "reveal" }, { "title": "Preview", "id": "preview" }];
                    entries = take.arriving ? shown
                        : shown.concat([{ "divider": true }, { "title": "Skip", "id": "skip" },
                                        { "title": take.markTitle, "id": "mark" },
                                        { "title": "Assign to Scene",
                                          "entries": logging.scenes.map(s => ({ "title": s.label, "id": { "scene": s.id } })) }]);
                    Qt.callLater(() => open(at));
                }
                onChosen: id => {
                    if (typeof id === "object") logging.assignScene(take.id, id.scene);
                    else if (id === "reveal") logging.reveal(take.id);
                    else if (id === "preview") logging.preview(take.id);
                    else if (id === "skip") logging.setUnusable(take.id, true);
                    else if (id === "mark") logging.setUnusable(take.id, !take.unusable);
                }
            }
        }
    }

    Rectangle {
        id: aside
        objectName: "loggingAside"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 360
        color: Gate.surface.sunken
        Rectangle { anchors.left: parent.left; height: parent.height; width: 1; color: Gate.line.subtle }
        KitScrollView {
            objectName: "loggingAsideScroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: asideColumn.implicitHeight
            Column {
                id: asideColumn
                width: parent.width
                leftPadding: 22
                rightPadding: 22
                topPadding: 24
                bottomPadding: 24
                spacing: 16
                DailiesEditorLabel { objectName: "loggingEditorLabel"; text: "What the editor is finding" }
                DailiesSayLine {
                    objectName: "loggingFinding"
                    width: asideColumn.width - 44
                    text: logging.findingLine
                    color: Gate.text.primary
                }
                Repeater {
                    model: logging.scenes
                    delegate: Item {
                        id: sceneRow
                        required property var modelData
                        readonly property string help: modelData.help
                        objectName: "loggingScene_" + modelData.id
                        width: asideColumn.width - 44
                        // As tall as its tile or its two lines, whichever is taller.
                        height: Math.max(30, sceneLines.height)
                        enabled: modelData.enabled
                        opacity: enabled ? 1 : 0.45
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.label
                        Accessible.description: help
                        Row {
                            spacing: 12
                            anchors.verticalCenter: parent.verticalCenter
                            DailiesTakeThumb {
                                objectName: "loggingSceneThumb_" + sceneRow.modelData.id
                                width: 52
                                height: 30
                                anchors.verticalCenter: parent.verticalCenter
                                cornerRadius: 4
                                assetID: sceneRow.modelData.thumb.assetID ?? ""
                                path: sceneRow.modelData.thumb.path ?? ""
                                thumbnailPath: sceneRow.modelData.thumb.thumbnailPath ?? ""
                                duration: sceneRow.modelData.thumb.seconds ?? 0
                                art: sceneRow.modelData.thumb.art ?? "night"
                                preview: sceneRow.modelData.thumb.preview ?? false
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 4
                                    color: "transparent"
                                    border.color: Gate.line.subtle
                                    border.width: 1
                                }
                            }
                            Column {
                                id: sceneLines
                                spacing: 1
                                anchors.verticalCenter: parent.verticalCenter
                                // A long scene name ends in an ellipsis 12 short of the
                                // row's end: the row's gap before its closing space.
                                GateText {
                                    objectName: "loggingSceneLabel"
                                    width: Math.min(implicitWidth, sceneRow.width - 76)
                                    text: sceneRow.modelData.label
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font: Gate.uiFont(13, 500)
                                    color: Gate.text.primary
                                }
                                GateText {
                                    width: Math.min(implicitWidth, sceneRow.width - 76)
                                    text: sceneRow.modelData.detail
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font: Gate.uiFont(11, 400, true)
                                    color: Gate.text.disabled
                                }
                            }
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: logging.openScene(sceneRow.modelData.id)
                        }
                    }
                }
                Hairline { width: asideColumn.width - 44 }
                DailiesSayLine {
                    objectName: "loggingScriptLine"
                    width: asideColumn.width - 44
                    text: "No script found. I'll build one from the transcript for the Script room."
                    color: Gate.text.primary
                }
            }
        }
    }

    TakePreviewPanel {
        id: previewPanel
        anchors.fill: parent
        z: 10
        path: logging.previewPath
        name: logging.previewName
        onClosed: {
            logging.closePreview();
            // The page's scope would hand the focus back to the hidden panel.
            previewPanel.focus = false;
            page.forceActiveFocus();
        }
    }
}
