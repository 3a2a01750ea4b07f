import QtQuick
import Korvessan
import Korvessan.Kit

// The film window with its three right-click menus drawn open as cards: the
// picture's, scene 3's and note 2's.
Item {
    id: scene
    required property var film
    width: 1440
    height: 900

    FilmWindow {
        id: window
        anchors.fill: parent
        film: scene.film
    }

    property var pictureEntries: []
    property var sceneEntries: []
    property var noteEntries: []
    readonly property bool sceneLocked: sceneEntries.some(e => e.title === "Unlock Scene")

    // Built once the film window has its view, as a right-click would.
    Component.onCompleted: {
        const view = window.view
        pictureEntries = view.pictureMenu()
        sceneEntries = view.sceneMenu(view.stripSceneID(3))
        noteEntries = view.noteMenu(view.noteID(2))
    }

    GateMenuCard {
        objectName: "pictureMenuCard"
        x: 300
        y: 250
        entries: scene.pictureEntries
        highlighted: "Mark This Frame"
        minWidth: 220
    }
    GateMenuCard {
        objectName: "sceneMenuCard"
        x: 460
        y: 560
        entries: scene.sceneEntries
        highlighted: scene.sceneLocked ? "Unlock Scene" : "Lock Scene"
        minWidth: 220
    }
    GateMenuCard {
        objectName: "noteMenuCard"
        x: 1140
        y: 300
        entries: scene.noteEntries
        highlighted: ""
        minWidth: 240
    }
}
