import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Shell
import Korvessan.Runs
import Korvessan.Notes
import Korvessan.Index

// One open film: the titlebar, the banners and the room in a column, and
// above them the screening, the sweep (5), the sheet (10), the command menu
// and shortcuts (20) and the toast (30). Files dropped anywhere come in.
Item {
    id: filmWindow
    objectName: "filmWindow"
    required property var film
    property var app: null
    // A scene's frozen state of the prep rooms, or null.
    property var prepPreview: null
    readonly property alias view: view

    FilmWindowView {
        id: view
        film: filmWindow.film
        app: filmWindow.app
        announcer: announcerItem
    }

    MotionHeld.held: view.playing
    // Where the editor works on the cut, for every strip inside.
    EditorPlayheadSource { id: editorPlayhead; film: filmWindow.film }
    EditorPlayhead.value: editorPlayhead.value

    Rectangle {
        anchors.fill: parent
        color: Gate.surface.ground
    }

    Column {
        id: column
        objectName: "mainColumn"
        anchors.fill: parent
        spacing: 0

        Titlebar {
            id: titlebar
            width: parent.width
            visible: !view.fullBleed
            height: visible ? 52 : 0
            view: view
        }
        SystemBannersView {
            id: systemBanners
            width: parent.width
            film: filmWindow.film
        }
        EditorRunBanner {
            id: runBanner
            width: parent.width
            film: filmWindow.film
        }
        Item {
            id: content
            objectName: "roomContent"
            width: parent.width
            height: parent.height - titlebar.height - systemBanners.height - runBanner.height
            Loader {
                anchors.fill: parent
                focus: true
                sourceComponent: view.page === "onboarding" ? onboardingPage
                               : view.page === "cut" ? cutRoom
                               : view.page === "dailies" ? dailiesRoom
                               : view.page === "breakdown" ? breakdownRoom
                               : view.page === "script" ? scriptRoom
                               : view.page === "finish" ? finishRoom : roomPage
            }
        }
    }

    Component {
        id: onboardingPage
        OnboardingView {
            film: filmWindow.film
            panels: BriefPanels {}
        }
    }
    Component {
        id: cutRoom
        CutRoom {
            id: cutPage
            view: filmWindow.view
            compareStage: Component {
                CompareCutsStage { film: cutPage.film }
            }
            optionsStage: Component {
                OptionsStage {
                    film: cutPage.film
                    noteID: cutPage.cut.comparingNoteID
                }
            }
            lockStage: Component {
                LockStage { view: cutPage.view }
            }
            graphicStage: Component {
                GraphicAnswerStage { view: cutPage.view }
            }
            // Over the picture, in the slot's frame.
            regionLayer: Component {
                RegionLayer {
                    film: cutPage.film
                    pictureRect: Qt.rect(0, 0, parent.width, parent.height)
                }
            }
            notesSheet: Component {
                NotesSheet {
                    film: cutPage.film
                    onLeave: cutPage.forceActiveFocus()
                    answered: Component {
                        AnsweredNotes {
                            thread: Component {
                                AnswerThread {
                                    inset: 50
                                }
                            }
                        }
                    }
                }
            }
            answerThread: Component {
                AnswerThread {
                    film: cutPage.film
                    noteID: cutPage.cut.replyingNoteID
                    inset: 14
                }
            }
            cuttingPanel: Component {
                CuttingPanel {
                    objectName: "cuttingPanel"
                    film: cutPage.film
                }
            }
            changesReel: Component {
                PlayChangesView { view: cutPage.view }
            }
        }
    }
    Component {
        id: breakdownRoom
        BreakdownRoom {
            film: filmWindow.film
            previewShot: filmWindow.prepPreview && filmWindow.prepPreview.shot ? filmWindow.prepPreview.shot : ""
        }
    }
    Component {
        id: scriptRoom
        ScriptRoom { film: filmWindow.film; preview: filmWindow.prepPreview }
    }
    // The script room is the costliest to show first: it is made once, unseen,
    // while the window is idle, so its first switch costs what later ones do.
    RoomWarmup {
        room: scriptRoom
        armed: !view.onboarding && view.room !== ""
        roomShown: view.room === "script"
    }
    Component {
        id: finishRoom
        FinishRoom { view: filmWindow.view }
    }
    Component {
        id: dailiesRoom
        DailiesRoom {
            id: dailiesPage
            view: filmWindow.view
            questions: QuestionsModel { film: dailiesPage.film }
            findKey: DailiesFindKey { film: dailiesPage.film }
            panels: DailiesPanels {}
        }
    }
    Component {
        id: roomPage
        Unbuilt {
            objectName: "room-" + view.room
            what: "This room"
        }
    }

    // The screening covers the whole window, titlebar included.
    Loader {
        objectName: "screening"
        anchors.fill: parent
        active: view.fullBleed
        visible: active
        sourceComponent: WatchThrough {
            id: screeningPage
            view: filmWindow.view
            editorPopover: Component {
                EditorPopover {
                    id: watchPopover
                    film: screeningPage.view.film
                    activity: Component {
                        EditorActivityPopover { film: watchPopover.film }
                    }
                }
            }
        }
    }

    // The sweep: a prism band crossing the window 52 points below its top.
    Item {
        id: sweepEdge
        objectName: "sweep"
        z: 5
        y: 52
        width: parent.width
        height: 2
        enabled: false
        property real progress: view.sweep
        visible: progress >= 0 || opacity > 0
        opacity: view.sweep >= 0 ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 220 } }
        Behavior on progress {
            enabled: view.sweepAnimation.name !== ""
            NumberAnimation {
                duration: view.sweepAnimation.duration || 0
                easing.type: view.sweepAnimation.linear ? Easing.Linear : Easing.Bezier
                easing.bezierCurve: view.sweepAnimation.curve || [0, 0, 1, 1, 1, 1]
            }
        }
        Rectangle {
            readonly property real w: sweepEdge.width
            x: sweepEdge.progress < 1 ? w * (1.4 * Math.max(0, sweepEdge.progress) - 0.4) : 0
            width: sweepEdge.progress < 1 ? 0.4 * w : w
            height: 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Gate.prismStops[0] }
                GradientStop { position: 0.33; color: Gate.prismStops[1] }
                GradientStop { position: 0.66; color: Gate.prismStops[2] }
                GradientStop { position: 1; color: Gate.prismStops[3] }
            }
        }
    }

    // The open sheet; each sheet comes with its own piece.
    Loader {
        objectName: "sheetLayer"
        z: 10
        anchors.fill: parent
        active: view.sheet !== ""
        sourceComponent: view.sheet === "turnover" ? turnoverSheet : otherSheet
    }
    Component {
        id: turnoverSheet
        TurnoverSheet { film: filmWindow.film }
    }
    Component {
        id: otherSheet
        AttachedSheet {
            objectName: "sheet-" + view.sheet
            sheetWidth: view.sheet === "lockPicture" ? 540 : view.sheet === "deliver" ? 640
                        : view.sheet === "editorSetup" ? 560 : view.sheet === "brief" ? 720
                        : view.sheet === "look" ? 1120 : view.sheet === "relink" ? 620
                        : view.sheet === "share" ? 580 : 520
            hangAt: relinkLoader.item ? relinkLoader.item.topOffset : 52
            onDismiss: view.sheet === "editorSetup" && editorSetupLoader.item ? editorSetupLoader.item.dismiss()
                       : view.sheet === "look" && lookLoader.item ? lookLoader.item.dismiss()
                       : view.sheet === "relink" && relinkLoader.item ? relinkLoader.item.dismiss()
                       : view.setSheet("")
            Loader {
                width: parent.width
                active: view.sheet === "lockPicture"
                visible: active
                sourceComponent: LockPictureSheet { film: filmWindow.film }
            }
            Loader {
                width: parent.width
                active: view.sheet === "deliver"
                visible: active
                sourceComponent: DeliverSheet { film: filmWindow.film }
            }
            Loader {
                id: editorSetupLoader
                width: parent.width
                active: view.sheet === "editorSetup"
                visible: active
                sourceComponent: EditorSetupSheet { film: filmWindow.film }
            }
            Loader {
                width: parent.width
                active: view.sheet === "brief"
                visible: active
                sourceComponent: BriefSheet {
                    film: filmWindow.film
                    panels: BriefPanels {}
                }
            }
            Loader {
                width: parent.width
                active: view.sheet === "styleFromVideo"
                visible: active
                sourceComponent: StyleFromVideoSheet {
                    film: filmWindow.film
                    onDone: view.setSheet("")
                }
            }
            Loader {
                width: parent.width
                active: view.sheet === "learnTechnique"
                visible: active
                focus: active
                sourceComponent: LearnTechniqueSheet { film: filmWindow.film }
            }
            Loader {
                id: lookLoader
                width: parent.width
                active: view.sheet === "look"
                visible: active
                focus: active
                sourceComponent: LookSheet { film: filmWindow.film }
            }
            Loader {
                id: relinkLoader
                width: parent.width
                active: view.sheet === "relink"
                visible: active
                sourceComponent: RelinkSheetView { film: filmWindow.film }
            }
            Loader {
                width: parent.width
                active: view.sheet === "share"
                visible: active
                sourceComponent: ShareSheetView { film: filmWindow.film }
            }
            Unbuilt {
                visible: view.sheet !== "lockPicture" && view.sheet !== "deliver" && view.sheet !== "editorSetup"
                         && view.sheet !== "brief" && view.sheet !== "styleFromVideo" && view.sheet !== "look"
                         && view.sheet !== "relink" && view.sheet !== "share"
                         && view.sheet !== "learnTechnique"
                width: 480
                height: visible ? 120 : 0
                what: "This sheet"
            }
        }
    }

    // The command palette and the shortcuts overlay (20), over all but the
    // toast; the menu bar's keys open them.
    OverlayLayer {
        objectName: "commandLayer"
        z: 20
        anchors.fill: parent
        shown: view.showCommandMenu
        sourceComponent: CommandMenuOverlay { film: filmWindow.film; app: filmWindow.app; shown: view.showCommandMenu }
    }
    OverlayLayer {
        objectName: "shortcutsLayer"
        z: 20
        anchors.fill: parent
        shown: view.showShortcuts
        focus: shown
        sourceComponent: ShortcutsOverlay { film: filmWindow.film; shown: view.showShortcuts }
    }

    // The toast, bottom-leading, or top-trailing over the screening.
    Item {
        id: toastLayer
        objectName: "toastLayer"
        z: 30
        anchors.fill: parent
        readonly property var toast: view.toast
        visible: toast !== undefined && toast !== null
        ToastView {
            id: toastView
            objectName: "toast"
            readonly property var t: toastLayer.toast || ({})
            offeredWidth: toastLayer.width - 2 * (t.sidePadding || 24)
            x: t.top ? toastLayer.width - width - t.sidePadding : (t.sidePadding || 24)
            y: t.top ? t.edgePadding : toastLayer.height - height - (t.edgePadding || 96)
            title: t.title || ""
            detail: t.detail
            editor: t.editor || false
            glass: t.glass || false
            actionTitle: t.actionTitle
            secondTitle: t.secondTitle
            hasAction: t.hasAction || false
            hasSecond: t.hasSecond || false
            onAction: view.toastAction()
            onSecond: view.toastSecond()
            onDismiss: view.toastDismiss()
        }
    }

    GrainLayer {
        on: !view.fullBleed
        coversHoles: view.sheet !== "" || view.showCommandMenu || view.showShortcuts
    }

    // Where accessibility announcements are spoken from.
    Item {
        id: announcerItem
        objectName: "announcer"
        property string announcement
        width: 1
        height: 1
        Accessible.role: Accessible.AlertMessage
        Accessible.name: announcement
    }

    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onDropped: (drop) => {
            if (!drop.hasUrls) return
            drop.accept(Qt.CopyAction)
            view.drop(drop.urls)
        }
    }
}
