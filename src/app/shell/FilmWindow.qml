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
                focus: !onboardingLayer.shown
                sourceComponent: view.page === "onboarding" ? null
                               : view.page === "cut" ? cutRoom
                               : view.page === "dailies" ? dailiesRoom
                               : view.page === "breakdown" ? breakdownRoom
                               : view.page === "script" ? scriptRoom
                               : view.page === "finish" ? finishRoom : roomPage
            }
            // A new film's page comes and goes over the rooms with a fade.
            MotionPresence {
                id: onboardingLayer
                objectName: "onboardingLayer"
                anchors.fill: parent
                visible: shown || leaving
                focus: shown
                shown: view.page === "onboarding"
                sourceComponent: onboardingPage
            }
        }
    }

    Component {
        id: onboardingPage
        OnboardingView {
            film: filmWindow.film
            panels: BriefPanels {}
            // While an open waits on another program, Escape gives it up.
            windowTakesEscape: filmWindow.app !== null && filmWindow.app.opening === true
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
            findKey: DailiesFindKey { film: dailiesPage.film; window: dailiesPage.Window.window }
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
        // Moved by hand on each step of the sweep, with the motion that step
        // names: bindings told of the value and its motion in one change
        // would read them in either order. The line comes at once, crosses,
        // and fades out where it lies.
        property real progress: 0
        opacity: 0
        visible: opacity > 0
        Connections {
            target: view
            function onSweepChanged() { sweepEdge.follow(); }
        }
        function follow() {
            const motion = view.sweepAnimation;
            const moves = motion.name !== "";
            crossing.stop();
            fading.stop();
            for (const run of [crossing, fading]) {
                run.duration = moves ? motion.duration : 0;
                run.easing.type = motion.linear ? Easing.Linear : Easing.Bezier;
                if (!motion.linear && motion.curve) run.easing.bezierCurve = motion.curve;
            }
            if (view.sweep >= 0) {
                opacity = 1;
                crossing.from = progress;
                crossing.to = view.sweep;
                if (moves) crossing.start(); else progress = view.sweep;
            } else if (opacity > 0) {
                fading.from = opacity;
                if (moves) fading.start(); else opacity = 0;
            }
        }
        NumberAnimation { id: crossing; target: sweepEdge; property: "progress" }
        NumberAnimation { id: fading; target: sweepEdge; property: "opacity"; to: 0 }
        PrismFill {
            objectName: "sweepBand"
            readonly property real w: sweepEdge.width
            x: sweepEdge.progress < 1 ? w * (1.4 * Math.max(0, sweepEdge.progress) - 0.4) : 0
            width: sweepEdge.progress < 1 ? 0.4 * w : w
            height: 2
        }
    }

    // The open sheet, in one of two places. A sheet asked for in place of
    // another comes in over it while the other fades out where it stood,
    // both with the glide; the place showing the sheet asked for is
    // "sheetLayer", the other "sheetGoing".
    property Item sheetFront: sheetPlaceA
    readonly property string sheetAsked: view.sheet
    onSheetAskedChanged: placeSheet()
    function placeSheet() {
        const asked = sheetAsked;
        const front = sheetFront;
        if (asked === "") {
            front.shown = false;
            return;
        }
        if (front.kept === "" || front.kept === asked || (!front.shown && !front.leaving)) {
            front.kept = asked;
            front.shown = true;
            return;
        }
        const other = front === sheetPlaceA ? sheetPlaceB : sheetPlaceA;
        front.shown = false;
        other.kept = asked;
        other.shown = true;
        sheetFront = other;
    }
    // A sheet open as the window is made stands in place at once.
    Component.onCompleted: {
        if (sheetAsked === "") return;
        sheetPlaceA.moving = false;
        sheetPlaceA.kept = sheetAsked;
        sheetPlaceA.shown = true;
        sheetPlaceA.moving = true;
    }
    FilmSheetSlot {
        id: sheetPlaceA
        objectName: filmWindow.sheetFront === sheetPlaceA ? "sheetLayer" : "sheetGoing"
        z: filmWindow.sheetFront === sheetPlaceA ? 10.5 : 10
        anchors.fill: parent
        film: filmWindow.film
        view: filmWindow.view
    }
    FilmSheetSlot {
        id: sheetPlaceB
        objectName: filmWindow.sheetFront === sheetPlaceB ? "sheetLayer" : "sheetGoing"
        z: filmWindow.sheetFront === sheetPlaceB ? 10.5 : 10
        anchors.fill: parent
        film: filmWindow.film
        view: filmWindow.view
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
    MotionPresence {
        id: toastLayer
        objectName: "toastLayer"
        z: 30
        anchors.fill: parent
        readonly property var toast: view.toast
        // The toast shown last, kept while it leaves.
        property var kept: view.toast
        onToastChanged: if (toast) kept = toast
        shown: toast !== undefined && toast !== null
        // It rises from under the window's bottom edge, fading in, and goes
        // back the same way.
        fromY: item ? height - item.cardY : 0
        sourceComponent: Item {
            readonly property real cardY: toastView.y
            ToastView {
                id: toastView
                objectName: "toast"
                readonly property var t: toastLayer.kept || ({})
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
