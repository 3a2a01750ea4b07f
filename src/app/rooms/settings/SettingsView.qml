import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
import Korvessan.Settings

// The settings view: 940 wide, the tabs down the left and, beside them, the
// top page of the stack when one is open (each page draws its own bar), else
// the pane of the tab. Every pane and page inside reads the stack and the
// preview flag from it. A still (preview) draws its own title strip; the
// live window's strip is the window's.
Rectangle {
    id: view
    objectName: "settingsView"
    property var app: null
    property bool preview: false
    property var recording: null
    // The tab on screen: a still names it, a live view starts on the stored one.
    property string tab: prefs.startTab()
    property var pages: ownPages
    // The other rooms' panes and pages, which the shell sets in place; the
    // loaders that make them offer this view as `settings`.
    property var panes: null
    readonly property bool paged: pages !== null && pages.count > 0
    readonly property string title: paged ? pages.top.title : prefs.title(tab)
    // Escape with no page open: the window closes.
    signal closeAsked()
    width: 940
    color: Gate.surface.ground
    SettingsValues.pages: view.pages
    SettingsValues.preview: view.preview

    SettingsPreferences {
        id: prefs
        onChanged: key => {
            if (key !== "settingsTab") return;
            const asked = prefs.observedTab();
            if (asked !== "" && asked !== view.tab) view.select(asked);
        }
    }
    SettingsPages { id: ownPages }
    Component.onCompleted: if (pages && pages.root === "") pages.root = prefs.title(tab)

    // The window closing ends its pages as going back does, so a page
    // writes what it holds; the window is only hidden, and would keep them.
    Connections {
        target: view.Window.window
        function onVisibleChanged() {
            if (view.Window.window && !view.Window.window.visible && view.pages)
                while (view.pages.count > 0) view.pages.back();
        }
    }

    // Any choice of a tab, the one on screen too, returns to its own pane.
    function select(next) {
        tab = next;
        if (pages) {
            while (pages.count > 0) pages.back();
            pages.root = prefs.title(next);
        }
        if (prefs.value("settingsTab") !== next) prefs.set("settingsTab", next);
    }
    // The window's one Escape: a page goes back, a pane's own cancel action
    // (an open editor's Cancel) goes first, else the window closes.
    function escapePressed() {
        const pane = paneLoader.item;
        if (paged) pages.back();
        else if (pane && pane.cancels === true) pane.cancel();
        else closeAsked();
    }

    Instantiator {
        model: prefs.tabs.filter(t => t.key > 0)
        delegate: Shortcut {
            required property var modelData
            sequence: "Ctrl+" + modelData.key
            onActivated: view.select(modelData.id)
        }
    }
    Shortcut {
        sequence: "Escape"
        onActivated: view.escapePressed()
    }

    // The title in its 28, then the hairline under them.
    Item {
        id: strip
        objectName: "settingsTitleStrip"
        visible: view.preview
        width: parent.width
        height: view.preview ? 28 + 1 : 0
        GateText {
            objectName: "settingsTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            y: (28 - height) / 2
            text: view.title
            textFormat: Text.PlainText
            font: Gate.uiFont(13, 600)
            color: Gate.text.secondary
        }
        SystemHairline {
            objectName: "settingsTitleLine"
            y: 28
            width: parent.width
        }
    }

    SettingsSidebar {
        id: sidebar
        y: strip.height
        height: parent.height - strip.height
        tabs: prefs.tabs
        tab: view.tab
        onChosen: next => view.select(next)
    }
    Rectangle {
        x: sidebar.width
        y: strip.height
        width: 1
        height: sidebar.height
        color: Gate.line.subtle
    }

    Item {
        id: detail
        objectName: "settingsDetail"
        x: sidebar.width + 1
        y: strip.height
        width: parent.width - x
        height: parent.height - y

        PanelPlace {
            id: pageLoader
            objectName: "settingsPage"
            anchors.fill: parent
            // A page renamed in place keeps its view; another page replaces it.
            readonly property var page: view.paged ? view.pages.top : ({})
            property string shownID: ""
            property var shownModel: null
            properties: ({ settings: view, shownID: pageLoader.shownID, shownModel: pageLoader.shownModel })
            // Later: the page going may be the one whose button asked.
            onPageChanged: Qt.callLater(show)
            Component.onCompleted: show()
            onItemChanged: if (item) fade.play(item)
            function show() {
                if (!view.paged) {
                    sourceComponent = null;
                    shownID = "";
                    shownModel = null;
                    return;
                }
                if (page.id === shownID && page.model === shownModel && item) return;
                // The old page goes before the new model is handed out.
                sourceComponent = null;
                shownID = page.id;
                shownModel = page.model;
                const panes = view.panes;
                sourceComponent = !panes ? unbuiltPage
                                : page.place === SettingsPages.StylePage ? panes.stylePage
                                : page.place === SettingsPages.LibraryPage ? panes.libraryPage
                                : page.place === SettingsPages.LibraryEntryPage ? panes.libraryEntryPage : unbuiltPage;
            }
        }
        PaneFade { id: fade; instant: view.preview }
        PanelPlace {
            id: paneLoader
            objectName: "settingsPane"
            anchors.fill: parent
            properties: ({ settings: view })
            // Gone while a page stands in its place: back from the page the
            // tab's pane is built afresh, at its top, and fades in.
            sourceComponent: view.paged ? null : view.paneFor(view.tab)
            onItemChanged: if (item) fade2.play(item)
        }
        PaneFade { id: fade2; instant: view.preview }
        // The panes and pages run past the window's foot: the control that
        // takes the keyboard comes into sight in whatever scrolls it.
        FocusInView { within: detail }
    }

    GrainLayer {}

    // Which pane each tab shows; a pane not in this copy says so.
    function paneFor(t) {
        if (view.preview && stills[t] !== undefined) return stills[t];
        if (t === "styles") return !view.panes ? unbuilt : view.preview ? view.panes.stylesStill : view.panes.stylesPane;
        if (t === "library") return !view.panes ? unbuilt : view.preview ? view.panes.libraryStill : view.panes.libraryPane;
        if (t === "engines") return enginesPane;
        if (t === "general") return generalPane;
        if (t === "editor") return editorPane;
        if (t === "cutting") return cuttingPane;
        if (t === "storage") return storagePane;
        if (t === "notifications") return notificationsPane;
        if (t === "shortcuts") return shortcutsPane;
        if (t === "sharing") return sharingPane;
        return unbuilt;
    }
    Component {
        id: enginesPane
        KitScrollView {
            objectName: "paneScroll"
            contentWidth: width
            contentHeight: engines.height
            readonly property bool cancels: engines.cancels
            function cancel() { engines.cancel(); }
            EnginesPane { id: engines; width: parent.width; app: view.app; preview: view.preview; panes: view.panes }
        }
    }
    Component {
        id: generalPane
        KitScrollView {
            objectName: "paneScroll"
            contentWidth: width
            contentHeight: general.height
            GeneralPane { id: general; width: parent.width; preview: view.preview }
        }
    }
    Component {
        id: editorPane
        KitScrollView {
            objectName: "paneScroll"
            contentWidth: width
            contentHeight: editor.height
            EditorPane { id: editor; width: parent.width; app: view.app; preview: view.preview; panes: view.panes }
        }
    }
    Component {
        id: cuttingPane
        KitScrollView {
            objectName: "paneScroll"
            contentWidth: width
            contentHeight: cutting.height
            CuttingPane { id: cutting; width: parent.width; app: view.app; preview: view.preview; panes: view.panes }
        }
    }
    Component {
        id: storagePane
        KitScrollView {
            objectName: "paneScroll"
            contentWidth: width
            contentHeight: storage.height
            StoragePane { id: storage; width: parent.width; app: view.app; preview: view.preview }
        }
    }
    Component {
        id: notificationsPane
        KitScrollView {
            objectName: "paneScroll"
            contentWidth: width
            contentHeight: notifications.height
            NotificationsPane { id: notifications; width: parent.width; preview: view.preview }
        }
    }
    // The shortcuts pane keeps its search above the groups it scrolls.
    Component {
        id: shortcutsPane
        ShortcutsPane {
            app: view.app
            preview: view.preview
            recording: view.recording ? String(view.recording) : ""
        }
    }
    Component {
        id: sharingPane
        KitScrollView {
            objectName: "paneScroll"
            contentWidth: width
            contentHeight: sharing.height
            SharingPane { id: sharing; width: parent.width; preview: view.preview }
        }
    }
    // In a still each of these panes stands whole from the top, with nothing
    // scrolling it: past the picture's foot it is cut off.
    readonly property var stills: ({
        "general": generalStill, "editor": editorStill, "engines": enginesStill, "cutting": cuttingStill,
        "storage": storageStill, "notifications": notificationsStill, "sharing": sharingStill
    })
    Component {
        id: generalStill
        Item { GeneralPane { width: parent.width; preview: true } }
    }
    Component {
        id: editorStill
        Item { EditorPane { width: parent.width; app: view.app; preview: true; panes: view.panes } }
    }
    Component {
        id: enginesStill
        Item { EnginesPane { width: parent.width; app: view.app; preview: true; panes: view.panes } }
    }
    Component {
        id: cuttingStill
        Item { CuttingPane { width: parent.width; app: view.app; preview: true; panes: view.panes } }
    }
    Component {
        id: storageStill
        Item { StoragePane { width: parent.width; app: view.app; preview: true } }
    }
    Component {
        id: notificationsStill
        Item { NotificationsPane { width: parent.width; preview: true } }
    }
    Component {
        id: sharingStill
        Item { SharingPane { width: parent.width; preview: true } }
    }
    Component {
        id: unbuiltPage
        Unbuilt { what: "This settings page" }
    }
    Component {
        id: unbuilt
        Unbuilt { what: "This settings pane" }
    }
}
