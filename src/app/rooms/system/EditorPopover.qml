import QtQuick
import QtQuick.Controls.Basic
import Korvessan
import Korvessan.Kit
import Korvessan.Notes
import Korvessan.Pieces
import Korvessan.Runs
import Korvessan.System

// The pill's popover: the live run's activity while a run the application
// started works or waits paused; otherwise the idle page with the editor's
// status, its freedom, its speed and quality, what happened last and the
// footer.
FocusScope {
    id: popover
    objectName: "editorStatusPopover"
    required property var film
    // The live run's activity page, the runs', which whoever shows the
    // popover sets in place.
    property Component activity
    readonly property bool connecting: popoverModel.connecting
    // Whether its popover is open: each opening starts on the status, as a
    // popover made anew does, not on the connect page it was closed on.
    property bool shown: true
    onShownChanged: if (shown) popoverModel.connecting = false
    width: content.item ? content.item.width : 360
    height: content.item ? content.item.height : 0
    focus: true

    EditorPopoverModel { id: popoverModel; film: popover.film }
    // The failed run's ways on, as the banner offers them.
    EditorStopModel {
        id: stopModel
        film: popover.film
        source: "current"
        inTurnover: false
    }

    Keys.onEscapePressed: popoverModel.escape()
    // Return presses the state's one default button, if it has one.
    Keys.onReturnPressed: popover.pressDefault()
    Keys.onEnterPressed: popover.pressDefault()
    function pressDefault() {
        const actions = popoverModel.actions
        if (!popoverModel.connecting && actions.length > 0 && actions[0].isDefault) popoverModel.act(0)
    }

    Loader {
        id: content
        sourceComponent: popoverModel.showsActivity ? popover.activity : idlePage
    }

    component Section: Item {
        default property alias items: stack.data
        width: 360
        height: stack.implicitHeight + 28
        Column {
            id: stack
            x: 16
            y: 14
            width: parent.width - 32
            spacing: 10
        }
        SystemHairline { y: 0 }
    }

    component Note: GateText {
        textFormat: Text.PlainText
        font: Gate.uiFont(11.5, 400)
        color: Gate.text.tertiary
        wrapMode: Text.Wrap
        width: parent ? parent.width : implicitWidth
    }

    Component {
        id: idlePage
        Item {
            objectName: "editorIdlePage"
            width: 360
            height: popoverModel.connecting ? connectPage.height : page.implicitHeight
            Accessible.role: Accessible.Grouping
            Accessible.name: "Editor"
            // Inside the kit's popover, the panel takes its rounded corners.
            ClippedFill {
                objectName: "editorIdleFill"
                anchors.fill: parent
                color: Gate.surface.panel
            }

            Column {
                id: page
                width: 360
                visible: !popoverModel.connecting

                Section {
                    objectName: "statusSection"
                    // Read as one element: its header, chip, sentence and note
                    // together; its buttons stay controls of their own.
                    Accessible.role: Accessible.Grouping
                    Accessible.name: ["Editor", popoverModel.chipText, popoverModel.sentence, popoverModel.ownSessionNote]
                                     .filter(part => part !== "").join(", ")
                    Row {
                        objectName: "statusHeader"
                        width: parent.width
                        spacing: 8
                        GemMark {
                            id: statusGem
                            anchors.verticalCenter: parent.verticalCenter
                            size: 8
                        }
                        GateText {
                            id: statusTitle
                            objectName: "statusTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Editor"
                            Accessible.ignored: true
                            textFormat: Text.PlainText
                            font: Gate.brandFont(14, 112, 700)
                            color: Gate.text.primary
                        }
                        Item {
                            width: Math.max(8, parent.width - statusGem.width - statusTitle.width - statusChip.width - 24)
                            height: 1
                        }
                        Chip {
                            id: statusChip
                            objectName: "statusChip"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: text !== ""
                            text: popoverModel.chipText
                            style: popoverModel.chipStyle
                            icon: popoverModel.chipIcon
                            mono: true
                            Accessible.ignored: true
                        }
                    }
                    GateText {
                        objectName: "statusSentence"
                        Accessible.ignored: true
                        text: popoverModel.sentence
                        font: Gate.font.small
                        color: Gate.text.secondary
                        // Web-style lines of 1.45 times 12.
                        leading: 12 * (1.45 - 1.19)
                        wrapMode: Text.Wrap
                        width: parent.width
                    }
                    Note {
                        objectName: "ownSessionNote"
                        Accessible.ignored: true
                        visible: popoverModel.ownSessionNote !== ""
                        text: popoverModel.ownSessionNote
                    }
                    Column {
                        objectName: "turnoverChecklist"
                        visible: popoverModel.checklist.length > 0
                        width: parent.width
                        spacing: 4
                        Repeater {
                            model: popoverModel.checklist
                            Row {
                                id: checkRow
                                required property var modelData
                                objectName: "check-" + modelData.noteID
                                width: parent.width
                                spacing: 8
                                readonly property string progress: modelData.progress
                                // Each part on the row's middle, to the half point.
                                Item {
                                    width: 14
                                    height: 14
                                    y: (checkRow.height - height) / 2
                                    Rectangle {
                                        objectName: "checkQueued"
                                        visible: checkRow.progress === "queued"
                                        anchors.centerIn: parent
                                        width: 9
                                        height: 9
                                        radius: 4.5
                                        color: "transparent"
                                        border.width: 1
                                        border.color: Gate.line.strong
                                    }
                                    RingSpinner {
                                        objectName: "checkWorking"
                                        visible: checkRow.progress === "working"
                                        anchors.centerIn: parent
                                        size: 11
                                    }
                                    KitIcon {
                                        objectName: checkRow.progress === "done" ? "checkDone" : "checkWarning"
                                        anchors.centerIn: parent
                                        symbol: checkRow.progress === "done" ? "checkmark"
                                              : (checkRow.progress === "cant" || checkRow.progress === "stopped")
                                                ? "exclamationmark.triangle" : ""
                                        pixels: 10
                                        font.weight: checkRow.progress === "done" ? Font.DemiBold : Font.Normal
                                        color: checkRow.progress === "done" ? Gate.state.approve : Gate.state.alert
                                    }
                                }
                                GateText {
                                    id: numberText
                                    textFormat: Text.PlainText
                                    text: checkRow.modelData.number
                                    font: Gate.font.mono
                                    color: Gate.voice.director
                                    y: (checkRow.height - height) / 2
                                }
                                GateText {
                                    objectName: "checkText"
                                    textFormat: Text.PlainText
                                    text: checkRow.modelData.text
                                    font: Gate.uiFont(12, 400)
                                    color: checkRow.progress === "queued" ? Gate.text.disabled : Gate.text.secondary
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    width: checkRow.width - 14 - numberText.width - 16
                                    y: (checkRow.height - height) / 2
                                }
                            }
                        }
                    }
                    // The hint leads its row, the link to connecting at its end.
                    Item {
                        objectName: "editorHintRow"
                        visible: popoverModel.hint
                        width: parent.width
                        height: Math.max(hintText.implicitHeight, hintConnect.implicitHeight)
                        Note {
                            id: hintText
                            objectName: "editorHint"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width - hintConnect.width - 4)
                            text: "No editor has opened this film yet."
                        }
                        GateButton {
                            id: hintConnect
                            objectName: "editorHintConnect"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            kind: "ghost"
                            size: "small"
                            text: popoverModel.actions.length > 0 ? popoverModel.actions[0].title : ""
                            onClicked: popoverModel.act(0)
                        }
                    }
                    Flow {
                        objectName: "editorActions"
                        visible: popoverModel.actions.length > 0 && !popoverModel.hint
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: popoverModel.actions
                            GateButton {
                                required property var modelData
                                required property int index
                                objectName: "editorAction-" + index
                                visible: !modelData.stops
                                kind: modelData.kind
                                size: "small"
                                text: modelData.title
                                onClicked: popoverModel.act(index)
                            }
                        }
                        EditorStopActions {
                            visible: popoverModel.actions.length > 0 && popoverModel.actions[0].stops === true
                            stop: stopModel
                            small: true
                        }
                    }
                }

                Section {
                    objectName: "freedomSection"
                    SectionLabel { text: "How much freedom" }
                    Column {
                        objectName: "latitudeOptions"
                        width: parent.width
                        enabled: !popoverModel.latitudeLocked
                        opacity: popoverModel.latitudeLocked ? 0.5 : 1
                        Accessible.role: Accessible.Grouping
                        Accessible.name: "How much freedom"
                        Repeater {
                            model: popoverModel.latitudes
                            Item {
                                id: row
                                required property var modelData
                                objectName: "latitude-" + modelData.key
                                width: parent.width
                                height: rowContent.implicitHeight + 12
                                // A button to the keyboard too: Tab reaches it and
                                // Space presses it; Return stays the state's default.
                                activeFocusOnTab: true
                                function choose() { popoverModel.chooseLatitude(row.modelData.key) }
                                Keys.onSpacePressed: choose()
                                Accessible.role: Accessible.Button
                                Accessible.name: modelData.title
                                Accessible.description: modelData.detail
                                Accessible.selected: modelData.on
                                Accessible.onPressAction: choose()
                                FocusRing { radius: 6 }
                                Row {
                                    id: rowContent
                                    y: 6
                                    width: parent.width
                                    spacing: 10
                                    RadioDot {
                                        id: dot
                                        y: 2
                                        on: row.modelData.on
                                    }
                                    Column {
                                        width: rowContent.width - dot.width - 10
                                        // Web-style lines of 1.45 times 13 and 11.5.
                                        GateText {
                                            objectName: "latitudeTitle"
                                            text: row.modelData.title
                                            font: Gate.font.body
                                            color: Gate.text.primary
                                            leading: 13 * (1.45 - 1.19)
                                            width: parent.width
                                            wrapMode: Text.Wrap
                                        }
                                        GateText {
                                            objectName: "latitudeDetail"
                                            text: row.modelData.detail
                                            font: Gate.uiFont(11.5, 400)
                                            color: Gate.text.tertiary
                                            leading: 11.5 * (1.45 - 1.19)
                                            width: parent.width
                                            wrapMode: Text.Wrap
                                        }
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: row.choose()
                                }
                            }
                        }
                    }
                    Note {
                        visible: popoverModel.latitudeNote
                        text: "Applies from the next turnover."
                    }
                }

                Section {
                    objectName: "speedSection"
                    SectionLabel { text: "Speed and quality" }
                    SpeedQualityControl {
                        width: parent.width
                        enabled: !popoverModel.qualityLocked
                        quality: popoverModel.quality
                        onPicked: (quality) => popoverModel.chooseQuality(quality)
                    }
                    Note {
                        visible: popoverModel.qualityLocked
                        text: "Change it once the editor finishes what it’s doing."
                    }
                }

                Section {
                    objectName: "recentSection"
                    visible: popoverModel.recent.length > 0
                    SectionLabel { text: "Recent" }
                    Repeater {
                        model: popoverModel.recent
                        Item {
                            id: recentRow
                            required property var modelData
                            objectName: "recent-" + modelData.id
                            width: parent.width
                            height: Math.max(sentence.implicitHeight, stamp.y + stamp.implicitHeight)
                            activeFocusOnTab: true
                            function open() { popoverModel.openRecent(recentRow.modelData.id) }
                            Keys.onSpacePressed: open()
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.label
                            Accessible.onPressAction: open()
                            FocusRing { radius: 6 }
                            GemMark {
                                x: (14 - width) / 2
                                y: 4
                                size: 7
                                solid: recentRow.modelData.solid
                            }
                            RunsText {
                                id: sentence
                                objectName: "recentSentence"
                                x: 22
                                width: parent.width - x - 8 - stamp.implicitWidth
                                // Web-style lines of 1.45 times 12.5.
                                font: Gate.uiFont(12.5, 400)
                                leading: 12.5 * (1.45 - 1.19)
                                runs: [
                                    { text: recentRow.modelData.lead,
                                      color: Gate.text.primary, font: Gate.uiFont(12.5, 500) },
                                    { text: recentRow.modelData.text, color: Gate.text.secondary,
                                      font: Gate.uiFont(12.5, 400) }
                                ]
                            }
                            GateText {
                                id: stamp
                                anchors.right: parent.right
                                y: 2
                                textFormat: Text.PlainText
                                text: recentRow.modelData.when
                                font: Gate.uiFont(11, 400, true)
                                color: Gate.text.disabled
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: recentRow.open()
                            }
                        }
                    }
                }

                Item {
                    objectName: "editorFooter"
                    width: 360
                    height: footerRow.implicitHeight + 20
                    SystemHairline { y: 0 }
                    GateButton {
                        id: pauseButton
                        objectName: popoverModel.paused ? "resumeEditor" : "pauseEditor"
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "ghost"
                        size: "small"
                        text: popoverModel.paused ? "Resume editor" : "Pause editor"
                        icon: popoverModel.paused ? "play.fill" : "pause.fill"
                        onClicked: popoverModel.togglePaused()
                    }
                    GateButton {
                        id: footerRow
                        objectName: "editorSettings"
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "ghost"
                        size: "small"
                        text: "Editor settings…"
                        icon: "gearshape"
                        onClicked: popoverModel.openSettings()
                    }
                }
            }

            Loader {
                id: connectPage
                active: popoverModel.connecting
                visible: active
                height: item ? item.height : 0
                sourceComponent: ConnectEditorPage {
                    film: popover.film
                    onBack: popoverModel.connecting = false
                }
            }
        }
    }
}
