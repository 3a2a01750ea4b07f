import QtQuick
import Korvessan
import Korvessan.Kit

// The main window on an open film with the titlebar's film menu open, its
// brief entry under the pointer.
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
    WindowButtons { z: 100 }

    function named(item, name) {
        if (item.objectName === name)
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = named(item.children[i], name);
            if (found)
                return found;
        }
        return null;
    }
    // Opened as a click would, once the window shows.
    readonly property bool inWindow: Window.window !== null
    onInWindowChanged: {
        if (!inWindow)
            return;
        const button = named(window, "filmMenu");
        button.openMenu();
        const menu = button.menu;
        menu.lit = menu.entries.findIndex(e => e.title === "Edit the Brief…");
    }
}
