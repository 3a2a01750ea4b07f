import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Settings

// The settings view: 940 wide; the top page of its stack when one is open
// (each page draws its own bar), else the pane of its tab. Every pane and
// page inside reads the stack and the preview flag from it.
Rectangle {
    id: view
    objectName: "settingsView"
    property var app: null
    property bool preview: false
    property var recording: null
    property string tab: "general"
    property var pages: null
    readonly property bool paged: pages !== null && pages.count > 0
    width: 940
    color: Gate.surface.ground
    SettingsValues.pages: view.pages
    SettingsValues.preview: view.preview

    Loader {
        id: pageLoader
        objectName: "settingsPage"
        anchors.fill: parent
        // A page renamed in place keeps its view; another page replaces it.
        readonly property var page: view.paged ? view.pages.top : ({})
        property string shownID: ""
        property var shownModel: null
        // Later: the page going may be the one whose button asked.
        onPageChanged: Qt.callLater(show)
        Component.onCompleted: show()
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
            sourceComponent = page.view === "StylePage" ? stylePage : unbuiltPage;
        }
    }
    Loader {
        objectName: "settingsPane"
        anchors.fill: parent
        // Kept under an open page, so it comes back as it was.
        visible: !view.paged
        sourceComponent: view.tab === "styles" ? stylesPane : unbuilt
    }
    Component {
        id: stylesPane
        Flickable {
            contentHeight: pane.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            StylesPane { id: pane; width: parent.width }
        }
    }
    Component {
        id: stylePage
        StylePage { model: pageLoader.shownModel }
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
